// The unit table, and holding and releasing its units.
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <new>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

#include "export.h"
#include "units.h"

extern "C" {
QELRT_EXPORT unit_record* qelrt_direct_units[128] = {};
}

namespace qelrt {

unit_entry::unit_entry(std::int64_t unit_number) : unit_record{}, number(unit_number) {
  fd = -1;
}

namespace {

// Small unit numbers are found without a lock.
constexpr std::int64_t small_unit_count = std::size(qelrt_direct_units);
std::array<unit_record*, small_unit_count> small_units{};

// Whether qelrt_direct_units is filled. Only a process with one thread reads
// it, where its writer is the reader; relaxed order is enough, and in a
// process with several threads what it holds does not matter.
std::atomic<bool> direct_lookups{false};

void publish_direct(std::int64_t number, unit_record* unit) {
  __atomic_store_n(&qelrt_direct_units[number], unit, __ATOMIC_RELAXED);
}

struct unit_table {
  std::mutex large_units_lock;
  std::map<std::int64_t, unit_entry*> large_units;
};

// Made at the first lookup and never destroyed: the exit-time flush runs
// after static destructors.
std::atomic<unit_table*> table_instance{nullptr};

// Null when there is no memory for it.
unit_table* table() {
  unit_table* instance = table_instance.load(std::memory_order_acquire);
  if (instance != nullptr) return instance;
  auto* fresh = new (std::nothrow) unit_table;
  if (fresh == nullptr) return nullptr;
  if (table_instance.compare_exchange_strong(instance, fresh, std::memory_order_acq_rel,
                                             std::memory_order_acquire))
    return fresh;
  delete fresh;  // another thread made it first
  return instance;
}

unit_entry* small_entry(std::int64_t number) {
  unit_record*& slot = small_units[static_cast<std::size_t>(number)];
  unit_record* entry = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
  if (entry != nullptr) return entry_of(entry);
  auto* fresh = new (std::nothrow) unit_entry(number);
  if (fresh == nullptr) return nullptr;
  unit_record* published = fresh;
  if (__atomic_compare_exchange_n(&slot, &entry, published, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    if (direct_lookups.load()) publish_direct(number, fresh);
    return fresh;
  }
  delete fresh;  // another thread created it first
  return entry_of(entry);
}

unit_entry* large_entry(std::int64_t number) {
  unit_table* existing = table();
  if (existing == nullptr) return nullptr;
  unit_table& units = *existing;
  std::lock_guard guard(units.large_units_lock);
  auto found = units.large_units.find(number);
  if (found != units.large_units.end()) return found->second;
  auto* fresh = new (std::nothrow) unit_entry(number);
  if (fresh == nullptr) return nullptr;
  try {
    units.large_units.emplace(number, fresh);
  } catch (const std::bad_alloc&) {
    delete fresh;
    return nullptr;
  }
  return fresh;
}

// A process with one thread needs no locks; glibc says so cheaply.
bool running_single_threaded() {
#if __has_include(<sys/single_threaded.h>)
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

void record_hold(unit_entry& entry, bool locks_taken) {
  entry.hold.took_unit_lock = locks_taken;
  if (locks_taken) entry.hold.holder = pthread_self();
  entry.hold.stream_at_lookup = entry.stream;
  entry.hold.took_stream_lock = locks_taken && entry.stream != nullptr;
}

// A stream attached during the hold was locked by whoever attached it; the
// one seen at lookup only if the lookup locked it.
void unlock_held_stream(unit_entry& entry) {
  std::FILE* current = entry.stream;
  if (current == nullptr) return;
  if (current != entry.hold.stream_at_lookup || entry.hold.took_stream_lock)
    funlockfile(current);
}

}  // namespace

unit_entry* find_or_create_entry(std::int64_t number) {
  if (number < small_unit_count) return small_entry(number);
  return large_entry(number);
}

std::vector<unit_entry*> all_entries() {
  std::vector<unit_entry*> entries;
  // Without memory for the list, the units found so far are all there is.
  try {
    for (unit_record*& slot : small_units) {
      unit_record* entry = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
      if (entry != nullptr) entries.push_back(entry_of(entry));
    }
    // A process that never looked a large unit up has no table to visit.
    unit_table* existing = table_instance.load(std::memory_order_acquire);
    if (existing == nullptr) return entries;
    unit_table& units = *existing;
    // Copied out so that no unit is held under the table's lock.
    std::lock_guard guard(units.large_units_lock);
    for (const auto& [number, entry] : units.large_units) entries.push_back(entry);
  } catch (const std::bad_alloc&) {
  }
  return entries;
}

void forget_other_threads_holds() {
  const pthread_t self = pthread_self();
  // The lock of a unit that another thread held, or was taking, when the
  // process forked would stay taken for good: it starts afresh.
  const auto forget = [self](unit_entry& entry) {
    if (entry.hold.took_unit_lock && pthread_equal(entry.hold.holder, self) != 0) return;
    if (entry.lock.try_lock()) {
      entry.lock.unlock();
      return;
    }
    new (&entry.lock) std::mutex;
    entry.hold = hold_state{};
  };
  for (unit_record*& slot : small_units)
    if (unit_record* entry = __atomic_load_n(&slot, __ATOMIC_ACQUIRE); entry != nullptr)
      forget(*entry_of(entry));
  unit_table* existing = table_instance.load(std::memory_order_acquire);
  if (existing == nullptr) return;
  if (existing->large_units_lock.try_lock())
    existing->large_units_lock.unlock();
  else
    new (&existing->large_units_lock) std::mutex;
  for (const auto& [number, entry] : existing->large_units) forget(*entry);
}

void publish_direct_lookups(bool allowed) {
  direct_lookups.store(allowed);
  for (std::size_t number = 0; number < small_units.size(); ++number)
    publish_direct(static_cast<std::int64_t>(number),
                   allowed ? __atomic_load_n(&small_units[number], __ATOMIC_ACQUIRE) : nullptr);
}

void hold(unit_entry& entry) {
  bool take_locks = !running_single_threaded();
  if (take_locks) entry.lock.lock();
  record_hold(entry, take_locks);
  if (entry.hold.took_stream_lock) flockfile(entry.stream);
}

bool try_hold(unit_entry& entry) {
  bool take_locks = !running_single_threaded();
  if (take_locks) {
    if (!entry.lock.try_lock()) return false;
    if (entry.stream != nullptr && ftrylockfile(entry.stream) != 0) {
      entry.lock.unlock();
      return false;
    }
  }
  record_hold(entry, take_locks);
  return true;
}

void release(unit_entry& entry) {
  unlock_held_stream(entry);
  bool unlock_unit = entry.hold.took_unit_lock;
  // Cleared before the unlock, which hands the entry to the next holder.
  entry.hold = hold_state{};
  if (unlock_unit) entry.lock.unlock();
}

void adopt_stream(unit_entry& entry, std::FILE* stream) {
  entry.stream = stream;
  entry.hold.stream_at_lookup = stream;
  entry.hold.took_stream_lock = entry.hold.took_unit_lock;
  if (entry.hold.took_stream_lock) flockfile(stream);
}

std::FILE* detach_stream(unit_entry& entry) {
  std::FILE* stream = entry.stream;
  unlock_held_stream(entry);
  entry.stream = nullptr;
  entry.hold.stream_at_lookup = nullptr;
  entry.hold.took_stream_lock = false;
  return stream;
}

}  // namespace qelrt

// The unit table, and holding and releasing its units.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "export.h"
#include "units.h"

extern "C" {
QELRT_EXPORT constinit qelrt_direct_lookups qelrt_direct = {nullptr, qelrt_no_unit_number, nullptr};
}

namespace qelrt {

constinit pthread_mutex_t unit_table_lock = PTHREAD_MUTEX_INITIALIZER;

namespace {

// Every unit that has a record, by number: open addressing over 2^k slots,
// at most half of them used, so that finding a unit takes a probe or two
// however many units there are. Records are made when a unit is connected
// (a lookup of a unit that never was connected makes none) and never
// freed while the process runs, so a pointer to one stays valid for good.
// Lookups read the slots without a lock (qelrt/unit_record.h);
// unit_table_lock orders the threads that add units. A block the table
// outgrew is kept, as a lookup may still be probing it: together they are
// smaller than the current one.
struct unit_table {
  qelrt_unit_slots* block = nullptr;
  std::size_t count = 0;
};

// Constant-initialised: nothing runs at load, and it outlives the exit-time
// flush, which runs after static destructors.
constinit unit_table table;

// Whether the inline lookup may read the slots.
std::atomic<bool> direct_lookups{false};

void publish_slots() {
  qelrt_direct.last_number = qelrt_no_unit_number;
  qelrt_direct.last_unit = nullptr;
  __atomic_store_n(&qelrt_direct.slots, direct_lookups.load() ? table.block : nullptr,
                   __ATOMIC_RELEASE);
}

// A lock on the table where the process has several threads.
class table_guard {
 public:
  table_guard() : locked_(!one_thread()) {
    if (locked_) pthread_mutex_lock(&unit_table_lock);
  }
  ~table_guard() {
    if (locked_) pthread_mutex_unlock(&unit_table_lock);
  }
  table_guard(const table_guard&) = delete;
  table_guard& operator=(const table_guard&) = delete;

 private:
  bool locked_;
};

// The free slot where number goes, in a block being filled by this thread.
qelrt_unit_slot& free_slot(qelrt_unit_slots& block, std::int64_t number) {
  qelrt_unit_slot* const slots = block.slots();
  std::size_t index = unit_slot_hash(number) & block.mask;
  while (slots[index].unit != nullptr) index = (index + 1) & block.mask;
  return slots[index];
}

// Makes room for one more unit: false when there is no memory for it.
bool make_room() {
  const std::size_t capacity = table.block == nullptr ? 0 : table.block->mask + 1;
  if (2 * (table.count + 1) <= capacity) return true;
  const std::size_t grown = capacity == 0 ? 16 : 2 * capacity;
  auto* block = static_cast<qelrt_unit_slots*>(
      std::calloc(1, sizeof(qelrt_unit_slots) + grown * sizeof(qelrt_unit_slot)));
  if (block == nullptr) return false;
  block->mask = grown - 1;
  block->replaced = table.block;
  for (std::size_t index = 0; index < capacity; ++index)
    if (const qelrt_unit_slot& old = table.block->slots()[index]; old.unit != nullptr)
      free_slot(*block, old.number) = old;
  // Filled before anyone sees it.
  __atomic_store_n(&table.block, block, __ATOMIC_RELEASE);
  publish_slots();
  return true;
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
  if (current != entry.hold.stream_at_lookup || entry.hold.took_stream_lock) funlockfile(current);
}

}  // namespace

unit_entry* find_entry(std::int64_t number) {
  qelrt_unit_slots* const block = __atomic_load_n(&table.block, __ATOMIC_ACQUIRE);
  if (block == nullptr) return nullptr;
  return entry_of(find_in_slots(*block, number));
}

unit_entry* find_or_create_entry(std::int64_t number) {
  table_guard guard;
  if (table.block != nullptr)
    if (unit_record* found = find_in_slots(*table.block, number); found != nullptr)
      return entry_of(found);
  if (!make_room()) return nullptr;
  void* block = std::malloc(sizeof(unit_entry));
  if (block == nullptr) return nullptr;
  auto* fresh = new (block) unit_entry(number);
  // The number first: a lookup that sees the unit compares it.
  qelrt_unit_slot& slot = free_slot(*table.block, number);
  slot.number = number;
  __atomic_store_n(&slot.unit, static_cast<unit_record*>(fresh), __ATOMIC_RELEASE);
  ++table.count;
  return fresh;
}

growing_array<unit_entry*> all_entries() {
  growing_array<unit_entry*> entries;
  // Copied out so that no unit is held under the table's lock. Without
  // memory for the list, the units found so far are all there is.
  table_guard guard;
  if (table.block == nullptr) return entries;
  const std::size_t capacity = table.block->mask + 1;
  if (!entries.reserve(table.count)) return entries;
  for (std::size_t index = 0; index < capacity; ++index)
    if (unit_record* unit = table.block->slots()[index].unit; unit != nullptr)
      entries.push_back(entry_of(unit));
  return entries;
}

void forget_other_threads_holds() {
  const pthread_t self = pthread_self();
  // The lock of a unit that another thread held, or was taking, when the
  // process forked would stay taken for good.
  if (table.block == nullptr) return;
  const std::size_t capacity = table.block->mask + 1;
  for (std::size_t index = 0; index < capacity; ++index) {
    unit_record* unit = table.block->slots()[index].unit;
    if (unit == nullptr) continue;
    unit_entry& entry = *entry_of(unit);
    // An inline hold records no holder: it is never this thread's here.
    if (entry.hold.took_unit_lock && pthread_equal(entry.hold.holder, self) != 0) continue;
    if (entry.lock.start_afresh()) entry.hold = hold_state{};
  }
}

void publish_direct_lookups(bool allowed) {
  table_guard guard;
  direct_lookups.store(allowed);
  publish_slots();
}

void hold(unit_entry& entry) {
  bool take_locks = !one_thread();
  if (take_locks) entry.lock.lock();
  record_hold(entry, take_locks);
  if (entry.hold.took_stream_lock) flockfile(entry.stream);
}

bool try_hold(unit_entry& entry) {
  bool take_locks = !one_thread();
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

QELRT_EXPORT void hold_lock::wait_for_lock() {
  // Marked as waited for, so that the holder's unlock wakes a waiter.
  while (__atomic_exchange_n(&state_, 2, __ATOMIC_ACQUIRE) != 0)
    syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

QELRT_EXPORT void hold_lock::wake_waiter() {
  syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace qelrt

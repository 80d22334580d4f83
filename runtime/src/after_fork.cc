// The fork handlers of both libraries (qelrt/after_fork.h).
#include "qelrt/after_fork.h"

#include <pthread.h>

#include <atomic>

#include "export.h"
#include "initialisation.h"
#include "qelrt/errno_kept.h"
#include "units.h"

namespace qelrt::after_fork {

namespace {

struct participant_slot {
  pthread_mutex_t* lock;
  void (*in_child)();
  std::atomic<bool> filled;
  spin_lock* spin = nullptr;  // in place of lock
};

// In the order of participant. The runtime's own are known here; libqel
// fills its own through take_part.
constinit participant_slot slots[] = {
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {&initialisation_lock, nullptr, true},
    {&unit_table_lock, forget_other_threads_holds, true},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
};
static_assert(sizeof slots / sizeof slots[0] == static_cast<unsigned>(participant::count));

// Taken first before fork and given back last: a slot filled meanwhile
// would be given back without having been taken.
constinit pthread_mutex_t slots_lock = PTHREAD_MUTEX_INITIALIZER;

pthread_once_t registration = PTHREAD_ONCE_INIT;
std::atomic<bool> registered{false};

void before_fork() {
  // A child forked before the registration's once completes runs it again;
  // this tells it that the handlers it inherits are in place already.
  registered.store(true, std::memory_order_relaxed);
  pthread_mutex_lock(&slots_lock);
  for (participant_slot& slot : slots) {
    if (slot.lock != nullptr) pthread_mutex_lock(slot.lock);
    if (slot.spin != nullptr) slot.spin->take();
  }
}

void give_back() {
  for (auto slot = std::end(slots); slot != std::begin(slots);) {
    --slot;
    if (slot->lock != nullptr) pthread_mutex_unlock(slot->lock);
    if (slot->spin != nullptr) slot->spin->give_back();
  }
  pthread_mutex_unlock(&slots_lock);
}

void in_child() {
  give_back();
  for (participant_slot& slot : slots)
    if (slot.in_child != nullptr) slot.in_child();
}

void register_handlers() {
  if (registered.load(std::memory_order_relaxed)) return;
  if (pthread_atfork(before_fork, give_back, in_child) == 0)
    registered.store(true, std::memory_order_release);
}

}  // namespace

QELRT_EXPORT bool handlers_in_place() {
  // Registration wants a few bytes, and a failed allocation sets errno.
  const errno_kept kept;
  pthread_once(&registration, register_handlers);
  return registered.load(std::memory_order_acquire);
}

namespace {

// Fills the slot of one of libqel's participants unless it is filled.
bool fill(participant who, pthread_mutex_t* lock, spin_lock* spin, void (*in_child)()) {
  participant_slot& slot = slots[static_cast<unsigned>(who)];
  if (!slot.filled.load(std::memory_order_acquire)) {
    pthread_mutex_lock(&slots_lock);
    if (!slot.filled.load(std::memory_order_relaxed)) {
      slot.lock = lock;
      slot.spin = spin;
      slot.in_child = in_child;
      slot.filled.store(true, std::memory_order_release);
    }
    pthread_mutex_unlock(&slots_lock);
  }
  return handlers_in_place();
}

}  // namespace

QELRT_EXPORT bool take_part(participant who, pthread_mutex_t* lock, void (*in_child)()) {
  return fill(who, lock, nullptr, in_child);
}

QELRT_EXPORT bool take_part(participant who, spin_lock* lock, void (*in_child)()) {
  return fill(who, nullptr, lock, in_child);
}

QELRT_EXPORT void leave(participant who) {
  participant_slot& slot = slots[static_cast<unsigned>(who)];
  pthread_mutex_lock(&slots_lock);
  slot.lock = nullptr;
  slot.spin = nullptr;
  slot.in_child = nullptr;
  slot.filled.store(false, std::memory_order_relaxed);
  pthread_mutex_unlock(&slots_lock);
}

}  // namespace qelrt::after_fork

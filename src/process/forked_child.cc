#include "process/forked_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frame/runtime.h"
#include "frame/status.h"
#include "qelrt/after_fork.h"
#include "qelrt/one_thread.h"
#include "unitio/flang/flang_runtime.h"
#include "unitio/gfortran/gfortran_runtime.h"

namespace {

std::atomic<bool> forked_from_threads_noted{false};
// A process that had one thread when its first helper started: the threads
// it had since were not a parent's.
std::atomic<pid_t> one_thread_before_helpers{0};

// How long a helper may wait for the lock of one unit before the unit
// counts as locked for good: in a forked child, where the thread that holds
// it is gone, and elsewhere, where the holder may be the very thread at
// the flush point, inside its own statement (another thread's statement
// ends sooner than that as a rule). How often the wait looks at its
// progress. A unit comes free in microseconds when its lock is not held,
// and a helper that writes (to a full pipe, say) is waited for as long as
// it takes.
constexpr long forked_child_unit_wait_milliseconds = 500;
constexpr long held_unit_wait_milliseconds = 100;
constexpr long progress_look_milliseconds = 50;

// Each helper runs on a stack of its own. On one that the C library kept
// from a thread of the parent it would take that thread's identity, and
// flang, finding the unit that thread left locked asked for by its holder,
// would stop the program for recursive I/O.
constexpr std::size_t helper_stack_size = std::size_t{1} << 20;
// A helper left on a locked unit keeps its place for good.
constexpr int helper_count = 8;

enum class helper_work {
  flush_gfortran,
  // Reaches gfortran's unit table, which its close at exit needs, by asking
  // for the descriptor of a unit no program opens: the table's lock alone.
  // (Its negative numbers are no help: -1 and -2 crash it.)
  reach_gfortran,
  walk_flang,
};

struct helper {
  // Read and written by the threads at flush points, under helpers_lock.
  bool in_use = false;
  bool left_behind = false;
  pid_t process = 0;
  pthread_t thread{};
  void* stack = nullptr;
  helper_work work{};
  flang_unit_walk walk;
  // flang units left locked when it started, which it passes over.
  std::int32_t locked_units[helper_count]{};
  int locked_unit_count = 0;
  // Written by the helper.
  sem_t finished{};
  std::atomic<bool> done{false};
  std::atomic<std::uint32_t> visits{0};
  std::atomic<std::int32_t> unit{0};
  std::atomic<pid_t> thread_id{0};
  // Written by the threads at flush points: a walk left behind stops once
  // its unit comes free (the walk after it has done the rest).
  std::atomic<bool> called_off{false};
};

constinit pthread_mutex_t helpers_lock = PTHREAD_MUTEX_INITIALIZER;
constinit helper helpers[helper_count];

// A helper that will not finish: one left behind that has not, or one of
// a parent, which is not in this process at all.
bool stays_on_its_unit(const helper& slot) {
  return slot.in_use && (slot.left_behind || slot.process != getpid()) &&
         !slot.done.load(std::memory_order_acquire);
}

void free_helper(helper& slot) {
  // A helper of a parent is not in this process: nothing to join, and its
  // stack stays mapped (at most helper_count of them). A helper started on
  // the same place would have the identity of the parent's thread, which
  // the records copied from the parent (ThreadSanitizer's) take to be alive
  // still, as the parent had not joined it.
  if (slot.process == getpid()) {
    pthread_join(slot.thread, nullptr);
    munmap(slot.stack, helper_stack_size);
  }
  sem_destroy(&slot.finished);
  slot.in_use = false;
}

// Gives back the places of helpers that have finished since they were left.
void free_finished_helpers() {
  for (helper& slot : helpers)
    if (slot.in_use && slot.done.load(std::memory_order_acquire)) free_helper(slot);
}

bool gfortran_table_left_locked() {
  for (const helper& slot : helpers)
    if (slot.work == helper_work::reach_gfortran && stays_on_its_unit(slot)) return true;
  return false;
}

void walk_flang_units(helper& self) {
  std::int32_t unit = 0;
  for (flang_unit_walk walk = self.walk;
       !self.called_off.load(std::memory_order_relaxed) && walk.next(unit);) {
    self.unit.store(unit, std::memory_order_relaxed);
    bool open = false;
    for (int index = 0; index < self.locked_unit_count; ++index)
      open = open || self.locked_units[index] == unit;
    walk.visited(open || flush_flang_unit(unit));
    self.visits.fetch_add(1, std::memory_order_release);
  }
}

void* run_helper(void* data) {
  helper& self = *static_cast<helper*>(data);
  self.thread_id.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_release);
  switch (self.work) {
    case helper_work::flush_gfortran:
      if (const gfortran_runtime* gfortran = find_gfortran_runtime(); gfortran != nullptr)
        gfortran->flush(nullptr);
      break;
    case helper_work::reach_gfortran:
      if (const gfortran_runtime* gfortran = find_gfortran_runtime(); gfortran != nullptr) {
        const std::int32_t no_unit = std::numeric_limits<std::int32_t>::max();
        gfortran->unit_descriptor(&no_unit);
      }
      break;
    case helper_work::walk_flang:
      walk_flang_units(self);
      break;
  }
  self.done.store(true, std::memory_order_release);
  sem_post(&self.finished);
  return nullptr;
}

// Starts a helper on work; null when no place, stack or thread is left.
helper* start_helper(helper_work work, const flang_unit_walk& walk) {
  helper* free_slot = nullptr;
  for (helper& slot : helpers)
    if (!slot.in_use && free_slot == nullptr) free_slot = &slot;
  if (free_slot == nullptr) return nullptr;
  helper& slot = *free_slot;
  void* const stack = mmap(nullptr, helper_stack_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  slot.stack = stack;
  slot.work = work;
  slot.walk = walk;
  slot.locked_unit_count = 0;
  for (const helper& other : helpers)
    if (other.work == helper_work::walk_flang && stays_on_its_unit(other))
      slot.locked_units[slot.locked_unit_count++] = other.unit.load(std::memory_order_relaxed);
  // Until it moves, a helper counts as being on its first unit.
  flang_unit_walk first = walk;
  std::int32_t first_unit = 0;
  first.next(first_unit);
  slot.done.store(false, std::memory_order_relaxed);
  slot.visits.store(0, std::memory_order_relaxed);
  slot.unit.store(first_unit, std::memory_order_relaxed);
  slot.thread_id.store(0, std::memory_order_relaxed);
  slot.called_off.store(false, std::memory_order_relaxed);
  if (qelrt::one_thread()) one_thread_before_helpers.store(getpid(), std::memory_order_relaxed);
  sem_init(&slot.finished, 0, 0);
  pthread_attr_t attributes;
  bool started = pthread_attr_init(&attributes) == 0;
  if (started) {
    started = pthread_attr_setstack(&attributes, stack, helper_stack_size) == 0;
    // No handler of the program runs on a helper, and no signal wakes one
    // that waits for a lock.
    sigset_t all, caller;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &caller);
    started = started && pthread_create(&slot.thread, &attributes, run_helper, &slot) == 0;
    pthread_sigmask(SIG_SETMASK, &caller, nullptr);
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    munmap(stack, helper_stack_size);
    sem_destroy(&slot.finished);
    return nullptr;
  }
  slot.in_use = true;
  slot.left_behind = false;
  slot.process = getpid();
  return &slot;
}

long milliseconds_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// The time on the monotonic clock so many milliseconds from now.
timespec milliseconds_from_now(long milliseconds) {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += milliseconds / 1000;
  at.tv_nsec += (milliseconds % 1000) * 1'000'000;
  if (at.tv_nsec >= 1'000'000'000) {
    at.tv_nsec -= 1'000'000'000;
    ++at.tv_sec;
  }
  return at;
}

// Whether the helper is waiting for a lock, as far as the system tells
// (/proc/self/task/<id>/wchan names the kernel function it sleeps in): one
// that writes is not; one that cannot be looked at counts as waiting, so
// that its wait stays bounded.
bool waits_for_lock(const helper& slot) {
  const pid_t thread = slot.thread_id.load(std::memory_order_acquire);
  if (thread == 0) return false;
  const errno_kept kept;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/wchan", static_cast<long>(thread));
  char text[64];
  long length = -1;
  if (const long descriptor = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
      descriptor >= 0) {
    length = syscall(SYS_read, descriptor, text, sizeof text - 1);
    syscall(SYS_close, descriptor);
  }
  if (length <= 0) return true;
  text[length] = '\0';
  // "0" where the kernel does not say.
  return std::strstr(text, "futex") != nullptr || std::strcmp(text, "0") == 0;
}

// Waits for the helper to finish, as long as it moves from unit to unit or
// does anything but wait for a lock: true when it did, false when it
// waited for one unit's lock wait_milliseconds (it is then left behind
// there).
bool finished_in_time(helper& slot, long wait_milliseconds) {
  std::uint32_t seen = slot.visits.load(std::memory_order_acquire);
  timespec progress{};
  clock_gettime(CLOCK_MONOTONIC, &progress);
  for (;;) {
    const timespec deadline = milliseconds_from_now(progress_look_milliseconds);
    if (sem_clockwait(&slot.finished, CLOCK_MONOTONIC, &deadline) == 0) {
      free_helper(slot);
      return true;
    }
    if (const std::uint32_t visits = slot.visits.load(std::memory_order_acquire);
        visits != seen || !waits_for_lock(slot)) {
      seen = visits;
      clock_gettime(CLOCK_MONOTONIC, &progress);
    } else if (milliseconds_since(progress) >= wait_milliseconds) {
      slot.left_behind = true;
      slot.called_off.store(true, std::memory_order_relaxed);
      return false;
    }
  }
}

// How a flush point waits for its helpers: how long for the lock of one
// unit, and whether the calling thread does the work itself where no
// helper can be started (not in a forked child, nor while a helper is left
// on a unit: a unit may then be locked for good, or by the caller).
struct flush_wait {
  long unit_milliseconds;
  bool by_caller_without_helper;
};

constexpr flush_wait in_forked_child{forked_child_unit_wait_milliseconds, false};

bool helper_left_behind() {
  for (const helper& slot : helpers)
    if (stays_on_its_unit(slot)) return true;
  return false;
}

// gfortran's flush of every unit, which stops at the first one left locked:
// whether it finished. A flush left there before does not keep this one
// from writing the units numbered below it again.
bool flush_gfortran_units(const flush_wait& wait) {
  const gfortran_runtime* gfortran = find_gfortran_runtime();
  if (gfortran == nullptr) return true;
  helper* const slot = start_helper(helper_work::flush_gfortran, {});
  if (slot == nullptr) {
    if (wait.by_caller_without_helper) gfortran->flush(nullptr);
    return wait.by_caller_without_helper;
  }
  return finished_in_time(*slot, wait.unit_milliseconds);
}

// Whether gfortran's unit table can be reached, and with it its close at
// exit, which takes no unit's lock.
bool gfortran_closes_at_exit() {
  if (find_gfortran_runtime() == nullptr) return true;
  if (gfortran_table_left_locked()) return false;
  helper* const slot = start_helper(helper_work::reach_gfortran, {});
  return slot != nullptr && finished_in_time(*slot, in_forked_child.unit_milliseconds);
}

// Every flang unit of the walk but those left locked: whether none was.
// A helper left on a unit is followed by one that goes on after it; when
// that one is left on its very first unit too, flang's table itself is
// taken to be locked and the walk ends.
bool flush_flang_units_around_locked(const flush_wait& wait) {
  if (!flang_program()) return true;
  bool left_just_before = false;
  for (flang_unit_walk walk;;) {
    helper* const slot = start_helper(helper_work::walk_flang, walk);
    if (slot == nullptr) {
      const bool by_caller = wait.by_caller_without_helper && !left_just_before;
      if (by_caller) flush_flang_units();
      return by_caller;
    }
    if (finished_in_time(*slot, wait.unit_milliseconds)) {
      for (const helper& other : helpers)
        if (other.work == helper_work::walk_flang && stays_on_its_unit(other)) return false;
      return true;
    }
    const bool moved = slot->visits.load(std::memory_order_acquire) != 0;
    if (left_just_before && !moved) return false;
    left_just_before = true;
    walk = flang_unit_walk::after(slot->unit.load(std::memory_order_relaxed));
  }
}

// The C library's standard streams, unless a thread that is gone left them
// locked: _exit does not write them.
void flush_standard_streams() {
  for (std::FILE* stream : {stdout, stderr}) {
    if (ftrylockfile(stream) != 0) continue;
    fflush_unlocked(stream);
    funlockfile(stream);
  }
}

// How many threads the process has, from /proc/self/stat: 0 when that
// cannot be read (or, under an emulator, says so). Through the system calls
// themselves: what the C library or a sanitizer does around them may
// allocate, and this runs in forked children and short of memory.
long thread_count() {
  const errno_kept kept;
  char text[1024];
  long length = -1;
  if (const long descriptor =
          syscall(SYS_openat, AT_FDCWD, "/proc/self/stat", O_RDONLY | O_CLOEXEC);
      descriptor >= 0) {
    length = syscall(SYS_read, descriptor, text, sizeof text - 1);
    syscall(SYS_close, descriptor);
  }
  if (length <= 0) return 0;
  text[length] = '\0';
  // The command's name may hold blanks and parentheses: the fields are
  // counted from after its last parenthesis, where the third begins.
  const char* field = std::strrchr(text, ')');
  for (int number = 3; field != nullptr && number <= 20; ++number)
    field = std::strchr(field + 1, ' ');
  return field != nullptr ? std::strtol(field + 1, nullptr, 10) : 0;
}

// Whether the process has no thread but the caller and helpers it started.
bool no_other_thread() {
  pthread_mutex_lock(&helpers_lock);
  long own_helpers = 0;
  for (const helper& slot : helpers)
    if (slot.in_use && slot.process == getpid()) ++own_helpers;
  pthread_mutex_unlock(&helpers_lock);
  const long threads = thread_count();
  return threads > 0 && threads <= 1 + own_helpers;
}

// A descriptor standing on /dev/null, and where its own file waits.
struct set_aside {
  int descriptor;
  int saved;
  int descriptor_flags;
};

// Every writable descriptor but null's set on null; how many, or -1 when
// the list of descriptors cannot be read. At most capacity.
int set_aside_writable(int null, set_aside* aside, int capacity) {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(directory)) {
    if (count == capacity) break;
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    const int descriptor = static_cast<int>(number);
    if (descriptor == null || descriptor == dirfd(directory)) continue;
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) continue;
    const int descriptor_flags = fcntl(descriptor, F_GETFD);
    const int saved = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (descriptor_flags == -1 || saved == -1) continue;
    if (dup2(null, descriptor) == -1) {
      close(saved);
      continue;
    }
    aside[count++] = {descriptor, saved, descriptor_flags};
  }
  closedir(directory);
  return count;
}

void put_back(const set_aside* aside, int count) {
  for (int index = 0; index < count; ++index) {
    dup2(aside[index].saved, aside[index].descriptor);
    fcntl(aside[index].descriptor, F_SETFD, aside[index].descriptor_flags);
    close(aside[index].saved);
  }
}

// In every child, once the fork handlers gave the locks back. glibc keeps a
// process that ever had a second thread from counting as having one, and
// its child inherits that.
void note_fork_in_child() {
  if (!qelrt::one_thread()) forked_from_threads_noted.store(true, std::memory_order_relaxed);
}

// When the library is unloaded.
[[gnu::destructor]] void leave_forks() {
  qelrt::after_fork::leave(qelrt::after_fork::participant::flush_helpers);
}

// At the end of the process, the helpers of this process left on a unit
// get half a second in all to finish: the unit has come free when the
// program ended its statement, and gfortran closes its units (from its
// library's destructor, which runs after this) without taking their locks,
// so a helper that got one only then would write a buffer being freed.
void finish_left_helpers() {
  const errno_kept kept;
  const timespec deadline = milliseconds_from_now(forked_child_unit_wait_milliseconds);
  pthread_mutex_lock(&helpers_lock);
  for (helper& slot : helpers)
    if (slot.in_use && slot.process == getpid() &&
        (slot.done.load(std::memory_order_acquire) ||
         sem_clockwait(&slot.finished, CLOCK_MONOTONIC, &deadline) == 0))
      free_helper(slot);
  pthread_mutex_unlock(&helpers_lock);
}

// Registers finish_left_helpers for the end of the process, once: the
// first time a helper is left on a unit outside a forked child.
void wait_for_helpers_at_exit() {
  static std::atomic<bool> registered{false};
  if (!registered.exchange(true, std::memory_order_relaxed)) std::atexit(finish_left_helpers);
}

}  // namespace

void discard_inherited_output() {
  const errno_kept kept;
  // Descriptors past this many keep their file, and their units' output.
  constexpr int most_descriptors = 1024;
  static set_aside aside[most_descriptors];
  if (const int null = open("/dev/null", O_WRONLY | O_CLOEXEC); null != -1) {
    const int count = set_aside_writable(null, aside, most_descriptors);
    close(null);
    if (count > 0) {
      flush_program_units_in_forked_child();
      __f90_flush_all();
      put_back(aside, count);
    }
  }
}

bool watch_forks() {
  return qelrt::after_fork::take_part(qelrt::after_fork::participant::flush_helpers, &helpers_lock,
                                      note_fork_in_child);
}

bool forked_from_threads() {
  if (forked_from_threads_noted.load(std::memory_order_relaxed)) return true;
  if (qelrt::one_thread()) return false;
  // The threads since were this process's own (helpers, for one).
  if (one_thread_before_helpers.load(std::memory_order_relaxed) == getpid()) return false;
  // A child of a fork that came before the handler was registered.
  return no_other_thread();
}

void flush_program_units_in_forked_child() {
  const errno_kept kept;
  pthread_mutex_lock(&helpers_lock);
  free_finished_helpers();
  flush_gfortran_units(in_forked_child);
  flush_flang_units_around_locked(in_forked_child);
  pthread_mutex_unlock(&helpers_lock);
}

void flush_program_units_around_held() {
  const errno_kept kept;
  pthread_mutex_lock(&helpers_lock);
  free_finished_helpers();
  const flush_wait wait{held_unit_wait_milliseconds, !helper_left_behind()};
  flush_gfortran_units(wait);
  flush_flang_units_around_locked(wait);
  const bool left = helper_left_behind();
  pthread_mutex_unlock(&helpers_lock);
  if (left) wait_for_helpers_at_exit();
}

void exit_forked_child(std::int32_t status) {
  pthread_mutex_lock(&helpers_lock);
  free_finished_helpers();
  const bool flang_closes = flush_flang_units_around_locked(in_forked_child);
  const bool gfortran_closes = flush_gfortran_units(in_forked_child) && gfortran_closes_at_exit();
  if (flang_closes && gfortran_closes) {
    pthread_mutex_unlock(&helpers_lock);
    __f90_cleanup();
    std::exit(status);
  }
  __f90_cleanup();
  flush_standard_streams();
  _exit(status);
}

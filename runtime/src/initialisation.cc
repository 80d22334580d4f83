// Initialisation: the preconnected units, made at the first use of the
// runtime rather than at load time.
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>

#include "export.h"
#include "fault_injection.h"
#include "initialisation.h"
#include "runtime.h"
#include "units.h"

extern "C" {
QELRT_EXPORT std::int32_t __f90_initio_done = 0;
}

namespace qelrt {

namespace {

std::mutex initialisation_lock;

// The child of fork has only the thread that forked: what the others held
// must not stay held there, or its clean-up would wait forever.
void after_fork_in_child() {
  start_afresh_after_fork(initialisation_lock);
  forget_other_threads_holds();
}

struct standard_unit {
  std::int64_t number;
  std::FILE* stream;
  std::uint32_t access_bits;
};

// A unit that is already open keeps its connection, so initialising again
// after forget_initialisation() changes nothing a program set up.
std::int32_t preconnect(const standard_unit& unit) {
  unit_entry* entry = find_or_create_entry(unit.number);
  if (entry == nullptr) return ENOMEM;
  hold(*entry);
  if ((entry->state & unit_open) == 0)
    attach_standard_stream(*entry, unit.stream, unit.access_bits);
  release(*entry);
  return 0;
}

std::int32_t initialise() {
  const standard_unit standard_units[] = {
      {0, stderr, unit_writable},
      {5, stdin, unit_readable},
      {6, stdout, unit_writable},
  };
  for (const standard_unit& unit : standard_units)
    if (std::int32_t status = preconnect(unit); status != 0) return status;
  return 0;
}

}  // namespace

std::int32_t ensure_initialised() {
  if (__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE) != 0) return 0;
  return __f90_initio_r();
}

void refresh_direct_lookups() {
  publish_direct_lookups(__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE) != 0 &&
                         fault_injection::lookup_failure_status() == 0 &&
                         fault_injection::inline_holds_allowed());
}

}  // namespace qelrt

using namespace qelrt;

extern "C" QELRT_EXPORT std::int32_t __f90_initio_r(void) {
  std::lock_guard guard(initialisation_lock);
  if (std::int32_t injected = fault_injection::take_initialisation_failure(); injected != 0)
    return injected;
  if (__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE) != 0) return 0;
  // Preconnection asks isatty of each stream, which sets errno for a file;
  // the caller's errno is its own.
  const int saved_errno = errno;
  const std::int32_t status = initialise();
  errno = saved_errno;
  if (status != 0) return status;
  static bool fork_handler_installed = false;
  if (!fork_handler_installed)
    fork_handler_installed = pthread_atfork(nullptr, nullptr, after_fork_in_child) == 0;
  __atomic_store_n(&__f90_initio_done, 1, __ATOMIC_RELEASE);
  refresh_direct_lookups();
  return 0;
}

extern "C" QELRT_EXPORT void __f90_initio_f(const std::int32_t* /* location */) {
  __f90_initio_r();
}

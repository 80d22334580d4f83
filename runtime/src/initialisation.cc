// Initialisation: the preconnected units, made at the first use of the
// runtime rather than at load time.
#include <pthread.h>

#include <cerrno>
#include <cstdlib>

#include "export.h"
#include "fault_injection.h"
#include "initialisation.h"
#include "qelrt/after_fork.h"
#include "runtime.h"
#include "units.h"

extern "C" {
QELRT_EXPORT std::int32_t __f90_initio_done = 0;
}

namespace qelrt {

constinit pthread_mutex_t initialisation_lock = PTHREAD_MUTEX_INITIALIZER;

namespace {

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

std::int32_t preconnect_standard_units() {
  const standard_unit standard_units[] = {
      {standard_error_unit, stderr, unit_writable},
      {standard_input_unit, stdin, unit_readable},
      {standard_output_unit, stdout, unit_writable},
  };
  for (const standard_unit& unit : standard_units)
    if (std::int32_t status = preconnect(unit); status != 0) return status;
  return 0;
}

// Initialises unless that is done; under the initialisation lock.
std::int32_t initialise() {
  if (std::int32_t injected = fault_injection::take_initialisation_failure(); injected != 0)
    return injected;
  if (__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE) != 0) return 0;
  if (const std::int32_t status = preconnect_standard_units(); status != 0) return status;
  __atomic_store_n(&__f90_initio_done, 1, __ATOMIC_RELEASE);
  refresh_direct_lookups();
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
  // Before the lock, which a fork in progress takes and the registration
  // may wait for. Without the handlers the runtime still serves its units;
  // the library's forks and commands are refused instead.
  after_fork::handlers_in_place();
  pthread_mutex_lock(&initialisation_lock);
  const std::int32_t status = initialise();
  pthread_mutex_unlock(&initialisation_lock);
  return status;
}

extern "C" QELRT_EXPORT void __f90_initio_f(const std::int32_t* /* location */) {
  __f90_initio_r();
}

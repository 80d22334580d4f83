// The runtime's lookup entry points: units handed out held, the runtime
// initialised first.
#include <cerrno>
#include <cstdlib>

#include "export.h"
#include "fault_injection.h"
#include "initialisation.h"
#include "runtime.h"
#include "units.h"

namespace qelrt {

held_unit::held_unit(std::int64_t number) : status_(__f90_get_numbered_unit_r(&record_, number)) {}

held_unit::held_unit(std::int64_t number, to_connect)
    : status_(hold_for_connection(number, record_)) {}

held_unit::~held_unit() {
  if (status_ == 0) __f90_release_unit(record_);
}

namespace {

// What a lookup hands out for a unit that has no record: closed, the same
// for every caller, and never written (nobody writes into a closed unit but
// to connect it, which makes the unit's own record first). Its hold is
// nothing to take or end.
constinit unit_entry closed_unit(-1);

unit_record* held_standard_unit(std::int64_t number) {
  // A failed initialisation still leaves a (closed) unit to hand out.
  ensure_initialised();
  unit_entry* entry = find_or_create_entry(number);
  if (entry == nullptr) std::abort();  // no memory for the record promised
  hold(*entry);
  return entry;
}

std::int32_t check_lookup(std::int64_t number) {
  if (number < 0) return error_negative_unit;
  if (std::int32_t status = ensure_initialised(); status != 0) return status;
  return fault_injection::lookup_failure_status();
}

}  // namespace

std::int32_t hold_for_connection(std::int64_t number, unit_record*& unit) {
  if (std::int32_t status = check_lookup(number); status != 0) return status;
  unit_entry* entry = find_or_create_entry(number);
  if (entry == nullptr) return ENOMEM;
  hold(*entry);
  unit = entry;
  return 0;
}

}  // namespace qelrt

using namespace qelrt;

// A unit held until the caller releases it. A unit that was never connected
// has no record of its own: it gets the closed one, and leaves nothing
// behind.
extern "C" QELRT_EXPORT std::int32_t __f90_get_numbered_unit_r(unit_record** unit,
                                                               std::int64_t number) {
  if (std::int32_t status = check_lookup(number); status != 0) return status;
  unit_entry* entry = find_entry(number);
  if (entry == nullptr) {
    *unit = &closed_unit;
    return 0;
  }
  hold(*entry);
  *unit = entry;
  return 0;
}

extern "C" QELRT_EXPORT void __f90_release_unit(unit_record* unit) {
  if (unit == &closed_unit) return;
  release(*entry_of(unit));
}

extern "C" QELRT_EXPORT unit_record* __f90_get_default_input_unit(void) {
  return held_standard_unit(standard_input_unit);
}

extern "C" QELRT_EXPORT unit_record* __f90_get_default_output_unit(void) {
  return held_standard_unit(standard_output_unit);
}

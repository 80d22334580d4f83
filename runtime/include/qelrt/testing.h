// Fault injection and counters for tests of the runtime and of its callers.
#pragma once

#include <cstdint>

namespace qelrt::testing {

// The next call of __f90_initio_r returns number without initialising
// (0 cancels).
void fail_next_initialisation(std::int32_t number);
// Clears __f90_initio_done so that the next caller initialises again; units
// and their connections are kept.
void forget_initialisation();
// While non-zero, __f90_get_numbered_unit_r returns number and holds nothing.
void fail_lookups(std::int32_t number);
// While set, no unit is held inline (qelrt/unit_record.h): every hold is taken by
// __f90_get_numbered_unit_r.
void refuse_inline_holds(bool refused);
// While non-zero, __f90_flush_unit_r returns number and changes nothing.
void fail_flushes(std::int32_t number);
// Calls of __f90_flush_unit_r so far (also those that failed).
std::uint64_t flush_unit_calls();
// Unit records that exist (units connected now or before).
std::uint64_t unit_records();
// Bytes of output that the file of unit refused and the runtime keeps (0
// when none, or the unit has no record).
std::uint64_t kept_output_bytes(std::int64_t unit);

}  // namespace qelrt::testing

// The operations of the Fortran I/O runtime: initialisation, holding a unit
// by number, flushing, clean-up and the message catalogue. A unit record is
// the runtime's own; callers only pass it back.
#pragma once

#include <cstdint>

extern "C" {

struct unit_record;

// Non-zero once the runtime is initialised. Written once, with release order.
extern std::int32_t __f90_initio_done;
// Nanoseconds on the monotonic clock, read when the program started.
extern std::int64_t __f90_start_time;
// The program's argument count and vector, captured at start.
extern std::int32_t __xargc;
extern char** __xargv;

// Initialises the runtime; 0 or an error number. Call only while
// __f90_initio_done is 0 (a second call is harmless).
std::int32_t __f90_initio_r(void);
// Same, for callers that cannot report a failure; location names the caller.
void __f90_initio_f(const std::int32_t* location);

// Looks a unit up and holds it (and its stream) for the caller until
// __f90_release_unit. The unit need not be open. 0, or an error number with
// nothing held.
std::int32_t __f90_get_numbered_unit_r(unit_record** unit, std::int64_t number);
// The held default input (5) and output (6) units; never fail.
unit_record* __f90_get_default_input_unit(void);
unit_record* __f90_get_default_output_unit(void);
// Ends a hold. A stream attached during the hold must have been locked with
// flockfile by whoever attached it; the release unlocks it.
void __f90_release_unit(unit_record* unit);

// Writes the pending output of a held unit to its file; 0 or an error number.
// A unit in reading state has no output pending: its buffer is read-ahead.
std::int32_t __f90_flush_unit_r(unit_record* unit);
// Flushes every unit (and its stream); 0 or the first error number.
std::int32_t __f90_flush_all(void);
// Finishes every unit before the process ends.
void __f90_cleanup(void);

// Message texts: runtime errors (1000 to 1999), program errors (2000 up), and
// the runtime's own messages by number. Null when there is no text.
const char* __f90_rmsg(std::int32_t number);
const char* __f90_pmsg(std::int32_t number);
const char* __f90_mfmt(std::int32_t number);

// The three parts of a run-time error report, written to standard error.
void __f90_banner(void);
void __f90_write_message(std::int32_t number);
void __f90_write_loc(const std::int32_t* location);

}  // extern "C"

namespace qelrt {

// The units connected at initialisation to standard error, input and output.
inline constexpr std::int32_t standard_error_unit = 0;
inline constexpr std::int32_t standard_input_unit = 5;
inline constexpr std::int32_t standard_output_unit = 6;

}  // namespace qelrt

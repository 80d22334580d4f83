// Where a numbered unit lives. The unit providers are asked in one order:
// our runtime (units connected through its own API, and its standard units
// in a process without another Fortran runtime), gfortran's, flang's; the
// first that has the unit open serves it. A unit that none has open is
// refused with 1001 when its number is negative (no runtime handed it out
// with NEWUNIT), with EBADF otherwise, the number stored in errno as well.
// Our runtime is initialised first, and its failure is reported.
#pragma once

#include <cstdint>

#include "unitio/program_units.h"
#include "unitio/unit_provider.h"

// Which providers a routine asks: all of them, or those after ours (ours
// has just found the unit not open).
enum class providers_asked { all, after_ours };

// fgetc_, getc_: 0, end_of_file or an error number.
int read_numbered_unit(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark,
                       providers_asked asked);
// fputc_, putc_: 0 or an error number.
int write_numbered_unit(std::int32_t unit, const char* ch, hidden_length ch_len,
                        providers_asked asked);
// flush_: 0 or an error number; a unit open nowhere has nothing to push.
int flush_numbered_unit(std::int32_t unit);
// fseek_, fseeko64_: 0 or an error number.
int seek_numbered_unit(std::int32_t unit, std::int64_t offset, int from, offset_width width);
// ftell_, ftello64_: the position, or minus an error number.
std::int64_t tell_numbered_unit(std::int32_t unit, offset_width width);

// The same in the runtimes after ours, for the default units of getc_ and
// putc_: served, or not open in any.
unit_outcome read_program_unit(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark);
unit_outcome write_program_unit(std::int32_t unit, const char* ch, hidden_length ch_len);

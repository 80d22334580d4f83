// What the unit code of our runtime asks of the other Fortran runtimes in the
// process, through the unit dispatcher (unitio/unit_dispatch.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The descriptor of a unit that a runtime after ours has open (only one
// that gives streams, where streams), or -1.
int program_unit_descriptor(std::int32_t unit, bool streams);
// The name of the file open on such a unit, for a runtime that tells no
// descriptor (NUL-terminated into name): whether name holds it.
bool program_unit_file_name(std::int32_t unit, char* name, std::size_t size);
// Writes the pending output of such a unit, before a stream takes over its
// descriptor: 0 or the number of the write that failed.
int program_unit_write_pending(std::int32_t unit);

// Whether a runtime after ours has the unit open.
bool program_unit_open(std::int32_t unit);

// Whether the process has a Fortran runtime of its own beside ours: then
// units 0, 5 and 6 are that runtime's.
bool program_runtime_present();
// Whether such a runtime keeps its standard units even closed (getc_ and
// putc_ then do not fall back to the standard streams).
bool program_keeps_standard_streams();

// What a descriptor was opened for, as a unit's readable and writable bits
// (none when it is not open); errno is left alone.
std::uint32_t descriptor_access(int descriptor);

// Writes the buffered output of every unit of the runtimes after ours.
void flush_program_units();

// The refusal of a unit that no runtime has open: 1001 for a negative
// number (no runtime handed it out with NEWUNIT), EBADF otherwise, in errno
// as well.
int not_open_failure(std::int64_t unit);

// File status arrays: the thirteen elements that Fortran code indexes by
// position (device, serial, mode, links, user, group, special device, size,
// access, modification and change times, block size, blocks), filled by name
// or by unit. The INTEGER forms hold each field of the 32-bit interface as
// its bits are; the INTEGER*8 forms copy the fields that the large-file
// record keeps in 64 bits and widen the 32-bit ones, device, mode, links and
// special device as unsigned values, the others as signed ones (so a user ID
// above 2147483647 reads negative).
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "frame/file32.h"
#include "frame/width.h"

// Initialises the runtime, converts name with stat_name and fills statb from
// status_of: 0 or the error number (also in errno). statb changes only on
// success.
int status_by_name(const char* name, hidden_length name_len,
                   int (*status_of)(const char*, file_status_32&), std::int32_t* statb);
int status_by_name(const char* name, hidden_length name_len,
                   int (*status_of)(const char*, struct stat64*), std::int64_t* statb);

// The same for the file open on a unit: the unit is held, refused when
// negative (1001) or not open (EBADF), and released on every path.
int status_by_unit(std::int32_t unit, int (*status_of)(int, file_status_32&), std::int32_t* statb);
int status_by_unit(std::int32_t unit, int (*status_of)(int, struct stat64*), std::int64_t* statb);

// Connecting units to files and the runtime's own record transfers.
//
// The same operations are callable from Fortran as subroutines:
//   call qelrt_connect(unit, path, action, path_kind, buffer_size, status)
//     action 'read', 'write' or 'readwrite'; path_kind 'stream' or 'descriptor'
//   call qelrt_disconnect(unit, status)
//   call qelrt_write(unit, text, status)          text and a newline
//   call qelrt_read(unit, text, length, status)   record blank-padded into text
// unit, buffer_size, length and status are INTEGER; trailing blanks of path,
// action and path_kind are ignored; the text of qelrt_write is written whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelrt {

enum class access_mode { read, write, read_write };

// How the unit reaches its file: through a stdio stream, or read and write
// on the bare descriptor.
enum class transfer_path { stream, descriptor };

inline constexpr std::uint32_t default_buffer_size = 4096;

// Connects unit to the file at path. write creates or truncates the file;
// read_write creates it when missing and keeps its contents. A unit that is
// already connected is disconnected first. 0 or an errno value (EINVAL for a
// negative unit or a buffer size of 0).
int connect_file(std::int64_t unit, const char* path, access_mode mode, transfer_path path_kind,
                 std::uint32_t buffer_size = default_buffer_size);

// Connects unit to an open descriptor (a pipe, a terminal, ...), which the
// unit then owns and closes on disconnect. On failure the descriptor stays
// the caller's.
int connect_descriptor(std::int64_t unit, int fd, access_mode mode, transfer_path path_kind,
                       std::uint32_t buffer_size = default_buffer_size);

// Flushes and closes the unit; the record stays, with its open bit clear.
// 0, an errno value, or EBADF when the unit is not open.
int disconnect(std::int64_t unit);

// One formatted record: the bytes of text and a newline, through the unit
// buffer. 0, EBADF (not open), 1028 (not writable) or an errno value.
int write_record(std::int64_t unit, const char* text, std::size_t length);

// Reads one record (without its newline): its first bytes, up to capacity,
// into record, the rest of it passed over; length is the whole record's
// (0 when the read fails). 0, -1 at end of file, EBADF, 1029 (not
// readable) or an errno value.
int read_record(std::int64_t unit, char* record, std::size_t capacity, std::size_t& length);

}  // namespace qelrt

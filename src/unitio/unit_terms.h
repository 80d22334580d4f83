// Terms the unit routines share whichever runtime serves the unit: what a
// read stores on its end, the width of the positioning routines, and the
// host's failures.
#pragma once

#include <cstdint>
#include <limits>

#include "frame/status.h"
#include "qelrt/protocol.h"

// What a read stores into CH on end of file or a host read error: nothing
// (fgetc_) or the byte 255 (getc_).
enum class end_mark { none, byte_255 };

// Stores into CH what mark says for a read that got no character.
inline void mark_end(char* ch, end_mark mark) {
  if (mark == end_mark::byte_255) *ch = static_cast<char>(0xFF);
}

// The width of a positioning routine's offsets and positions, and so of
// its host calls: fseek, ftell and lseek, or fseeko64, ftello64 and lseek64.
enum class offset_width { narrow, wide };

// The largest position a routine of that width can give back.
inline std::int64_t largest_position(offset_width width) {
  return width == offset_width::narrow ? std::numeric_limits<std::int32_t>::max()
                                       : qelrt::protocol::largest_wide_position;
}

// A position as a routine of that width gives it back: the position, or
// minus EOVERFLOW (left in errno) where a narrow one cannot hold it.
inline std::int64_t position_in(offset_width width, std::int64_t position) {
  if (position > largest_position(width)) return -errno_status(EOVERFLOW);
  return position;
}

// FROM of the positioning routines: 0, 1 or 2.
using qelrt::protocol::is_seek_origin;

// The host's errno after a call that failed, never 0.
using qelrt::protocol::host_failure;

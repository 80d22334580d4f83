// Terms the unit routines share whichever runtime serves the unit: what a
// read stores on its end, the width of the positioning routines, and what a
// runtime did with a unit number.
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>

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
                                       : std::numeric_limits<std::int64_t>::max();
}

// The target of a seek by offset from base for a routine of that width, or
// minus EINVAL (before the start) or EOVERFLOW (beyond what the width holds,
// or a position counted from 1).
inline std::int64_t seek_target(std::int64_t base, std::int64_t offset, offset_width width) {
  std::int64_t target = 0;
  std::int64_t position = 0;
  if (__builtin_add_overflow(base, offset, &target) || __builtin_add_overflow(target, 1, &position))
    return -EOVERFLOW;
  if (target < 0) return -EINVAL;
  if (target > largest_position(width)) return -EOVERFLOW;
  return target;
}

// What a runtime did with a unit number. A served answer is what the
// routine returns: a status (0, end of file or an error number, stored in
// errno where the routine stores it), a position, or minus an error number
// in place of one, or a descriptor.
class unit_outcome {
 public:
  static constexpr unit_outcome not_open_here() { return unit_outcome(false, 0); }
  static constexpr unit_outcome served(std::int64_t answer) { return unit_outcome(true, answer); }

  constexpr bool is_served() const { return served_; }
  constexpr std::int64_t answer() const { return answer_; }
  constexpr int status() const { return static_cast<int>(answer_); }

 private:
  constexpr unit_outcome(bool served, std::int64_t answer) : served_(served), answer_(answer) {}

  bool served_;
  std::int64_t answer_;
};

// A fuzzer's input read as the arguments of one Fortran call.
//
// The fixed-size fields come first, little-endian, each read where the
// previous one ended (bytes past the end read as 0): a routine choice, INTEGER
// values and hidden lengths. The texts share the bytes that are left, in the
// order they are asked for. A hidden length is the size_t a compiler passes:
// the routines read its low half as a signed number, so its high half is
// passed on as the input gave it and only a positive low half is bounded,
// to what a test can allocate. Every text and variable is a heap block of
// exactly its length, so a routine that reaches past it is caught.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fuzz {

// The longest text or variable a call gets: past the library's 1024-byte
// path and 256-byte name buffers.
inline constexpr std::int32_t longest_text = 4096;

// Stops the run with a finding the sanitizers cannot see (a wrong result).
// Written to standard output: the tests close standard error, which some
// routines write to on every call.
[[noreturn]] inline void fail(const char* what) {
  std::printf("wrong result: %s\n", what);
  std::fflush(stdout);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

// The length that a routine reads from a hidden length.
inline std::int32_t low_half(std::size_t hidden_length) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hidden_length));
}

// The bytes a CHARACTER argument of this hidden length owns.
inline std::size_t owned_bytes(std::size_t hidden_length) {
  return static_cast<std::size_t>(std::max(low_half(hidden_length), 0));
}

// A block of exactly size bytes (a unique address for 0).
class Block {
 public:
  explicit Block(std::size_t size) : size_(size), bytes_(new char[size]) {}
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

  // Whether every byte is filler: a result the routine left as it was.
  bool all(char filler) const {
    return std::all_of(data(), data() + size_, [=](char ch) { return ch == filler; });
  }
  // Whether no byte is filler: a result the routine wrote all of.
  bool none(char filler) const {
    return std::none_of(data(), data() + size_, [=](char ch) { return ch == filler; });
  }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

class FortranCall {
 public:
  FortranCall(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t choice() { return static_cast<std::uint8_t>(field(1)); }
  std::int32_t integer() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(field(4))); }
  std::int64_t integer8() { return static_cast<std::int64_t>(field(8)); }

  // A hidden length whose positive low half is at most longest_text.
  std::size_t hidden_length() {
    const std::uint64_t word = field(8);
    std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    if (low > longest_text) low %= longest_text + 1;
    return static_cast<std::size_t>((word & ~std::uint64_t{0xffffffff}) |
                                    static_cast<std::uint32_t>(low));
  }

  // A text of the bytes its hidden length owns, from what is left of the
  // input, blank-padded when the input runs out.
  Block text(std::size_t hidden_length) {
    Block block(owned_bytes(hidden_length));
    const std::size_t taken = std::min(block.size(), size_ - position_);
    std::memcpy(block.data(), data_ + position_, taken);
    std::memset(block.data() + taken, ' ', block.size() - taken);
    position_ += taken;
    return block;
  }

  // A variable for a routine to store into, filled with filler first.
  static Block variable(std::size_t hidden_length, char filler) {
    Block block(owned_bytes(hidden_length));
    std::memset(block.data(), filler, block.size());
    return block;
  }

 private:
  std::uint64_t field(std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width && position_ < size_; ++i)
      value |= std::uint64_t{data_[position_++]} << (8 * i);
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace fuzz

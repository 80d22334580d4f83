// What a unit on a file should do, for tests that check the unit routines
// against it: the file's bytes and the position. Writing past the end
// leaves a hole of zero bytes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

struct file_model {
  std::string image;
  std::int64_t position = 0;

  // 0, or EINVAL for a position before the start, which leaves it as it was.
  int seek(std::int64_t offset, int from) {
    const std::int64_t base = from == SEEK_SET   ? 0
                              : from == SEEK_CUR ? position
                                                 : static_cast<std::int64_t>(image.size());
    if (base + offset < 0) return EINVAL;
    position = base + offset;
    return 0;
  }

  void put(char ch) {
    const auto at = static_cast<std::size_t>(position);
    if (at > image.size()) image.resize(at, '\0');
    if (at == image.size())
      image.push_back(ch);
    else
      image[at] = ch;
    ++position;
  }

  void put_record(const std::string& text) {
    for (const char ch : text) put(ch);
    put('\n');
  }

  // 0 with the next byte in ch, or -1 at the end with ch as it was.
  int get(char& ch) {
    if (position >= static_cast<std::int64_t>(image.size())) return -1;
    ch = image[static_cast<std::size_t>(position++)];
    return 0;
  }
};

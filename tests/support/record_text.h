// The runtime's record READ into a std::string, for the tests: a record of
// any length the tests write, read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <qelrt/connect.h>

// 0, -1 at end of file or the read's status; record is the record read.
inline int read_record_text(std::int64_t unit, std::string& record) {
  record.resize(1 << 16);
  std::size_t length = 0;
  const int status = qelrt::read_record(unit, record.data(), record.size(), length);
  if (length > record.size()) return -2;  // never in these tests: a fault of theirs
  record.resize(length);
  return status;
}

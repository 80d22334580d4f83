// What the stream and positioning tests share: the routines called as a
// Fortran program calls them, a look at a unit's record, and files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <qelrt/connect.h>
#include <qelrt/testing.h>
#include "qelrt/unit_record.h"

#include "libqel.h"
#include "record_text.h"
#include "scratch_directory.h"

namespace qelrt {

// Names the path in the names of the tests.
inline void PrintTo(transfer_path path, std::ostream* out) {
  *out << (path == transfer_path::stream ? "stream" : "descriptor");
}

}  // namespace qelrt

namespace unit_test {

using qelrt::access_mode;
using qelrt::transfer_path;

inline constexpr int end_of_file = -1;

inline int get(std::int32_t unit, char& ch) { return fgetc_(&unit, &ch, 1); }
inline int put(std::int32_t unit, char ch) { return fputc_(&unit, &ch, 1); }
inline int flush(std::int32_t unit) { return flush_(&unit); }
inline int seek(std::int32_t unit, std::int32_t offset, std::int32_t from) {
  return fseek_(&unit, &offset, &from);
}
inline int seek64(std::int32_t unit, std::int64_t offset, std::int32_t from) {
  return fseeko64_(&unit, &offset, &from);
}
inline std::int32_t tell(std::int32_t unit) { return ftell_(&unit); }
inline std::int64_t tell64(std::int32_t unit) { return ftello64_(&unit); }

inline int write_text(std::int64_t unit, const std::string& text) {
  return qelrt::write_record(unit, text.data(), text.size());
}

inline std::string read_text(std::int64_t unit, int& status) {
  std::string record;
  status = read_record_text(unit, record);
  return record;
}

// Characters read until the end of the file (or a failure).
inline std::string get_all(std::int32_t unit) {
  std::string text;
  char ch;
  while (get(unit, ch) == 0) text.push_back(ch);
  return text;
}

// A copy of a unit's record, taken while the unit is held.
inline unit_record record_of(std::int64_t number) {
  unit_record* unit = nullptr;
  if (__f90_get_numbered_unit_r(&unit, number) != 0) return {};
  unit_record copy = *unit;
  __f90_release_unit(unit);
  return copy;
}

// Changes a unit's record while the unit is held.
template <typename Change>
void change_record(std::int64_t number, Change change) {
  unit_record* unit = nullptr;
  ASSERT_EQ(__f90_get_numbered_unit_r(&unit, number), 0);
  change(*unit);
  __f90_release_unit(unit);
}

inline std::uint32_t state_of(std::int64_t number) { return record_of(number).state; }
inline std::int64_t read_ahead_of(std::int64_t number) {
  const unit_record unit = record_of(number);
  return unit.data_end - unit.cursor;
}

inline std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every test may run in a process that has several threads, where holds take
// the runtime's locks instead of its inline lookup: the suites are
// registered twice, the second time with QEL_TEST_THREADED set.
class ThreadedProcess : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("QEL_TEST_THREADED") != nullptr) std::thread([] {}).join();
  }
};

// A unit connected per test and disconnected after it.
class UnitTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t unit = 31;

  void TearDown() override {
    qelrt::testing::fail_lookups(0);
    qelrt::testing::fail_flushes(0);
    qelrt::testing::fail_next_initialisation(0);
    qelrt::disconnect(unit);
  }

  int connect(const std::string& name, access_mode mode, transfer_path path,
              std::uint32_t buffer_size = qelrt::default_buffer_size) {
    return qelrt::connect_file(unit, (scratch / name).c_str(), mode, path, buffer_size);
  }
  std::string file(const std::string& name) const { return scratch / name; }

  scratch_directory scratch;
};

class PathTest : public UnitTest, public ::testing::WithParamInterface<transfer_path> {
 protected:
  int connect(const std::string& name, access_mode mode,
              std::uint32_t buffer_size = qelrt::default_buffer_size) {
    return UnitTest::connect(name, mode, GetParam(), buffer_size);
  }
  bool on_stream() const { return GetParam() == transfer_path::stream; }
};

}  // namespace unit_test

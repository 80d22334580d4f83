// Units connected for one test, and a look at their records.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qelrt/connect.h"
#include "qelrt/testing.h"
#include "qelrt/unit_record.h"
#include "scratch_directory.h"

// A unit number that no test connects.
inline constexpr std::int32_t closed_unit = 77;

// A unit held while a test looks at its record.
class held_record {
 public:
  explicit held_record(std::int64_t number) : status_(__f90_get_numbered_unit_r(&unit_, number)) {}
  ~held_record() {
    if (status_ == 0) __f90_release_unit(unit_);
  }
  held_record(const held_record&) = delete;
  held_record& operator=(const held_record&) = delete;

  bool held() const { return status_ == 0; }
  unit_record* operator->() const { return unit_; }

 private:
  unit_record* unit_ = nullptr;
  std::int32_t status_;
};

// Connects units to scratch files and descriptors; every unit is
// disconnected and every injected fault cleared when the test ends.
class UnitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    qelrt::testing::fail_next_initialisation(0);
    qelrt::testing::fail_lookups(0);
    qelrt::testing::fail_flushes(0);
    for (std::int64_t unit : connected_) qelrt::disconnect(unit);
  }

  // Connects unit to a scratch file holding text.
  void connect_file(std::int64_t unit, qelrt::access_mode mode, qelrt::transfer_path path_kind,
                    const std::string& text = "") {
    const std::string path = scratch.file(file_name(unit), text);
    ASSERT_EQ(qelrt::connect_file(unit, path.c_str(), mode, path_kind), 0);
    connected_.push_back(unit);
  }

  // Connects unit to fd, which it then owns.
  void connect_descriptor(std::int64_t unit, int fd, qelrt::access_mode mode,
                          qelrt::transfer_path path_kind) {
    ASSERT_GE(fd, 0);
    ASSERT_EQ(qelrt::connect_descriptor(unit, fd, mode, path_kind), 0);
    connected_.push_back(unit);
  }

  // The scratch file of unit, created holding text.
  std::string file_of(std::int64_t unit, const std::string& text = "") {
    return scratch.file(file_name(unit), text);
  }

  // What the scratch file of unit holds.
  std::string contents_of(std::int64_t unit) const {
    std::ifstream file(scratch / file_name(unit), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  scratch_directory scratch;

 private:
  static std::string file_name(std::int64_t unit) { return "unit" + std::to_string(unit); }

  std::vector<std::int64_t> connected_;
};

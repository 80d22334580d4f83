// Small fixtures shared by the runtime's tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qelrt/unit_record.h"

namespace qelrt_test {

// A fresh directory for scratch files, removed with everything in it.
class scratch_directory {
 public:
  scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qelrt-XXXXXX").string();
    // mkdtemp overwrites the six X's in the string's own storage, so pattern holds the real name
    // after the call and root_ is taken from it.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~scratch_directory() { std::filesystem::remove_all(root_); }
  // A copy would remove the directory while the other object still uses it.
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  std::string path(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

inline std::string file_contents(const std::string& path) {
  // A file that cannot be opened reads as an empty string, just as an empty file does.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& contents) {
  // The temporary stream closes at the end of the statement, so the contents are in the file on
  // return.
  std::ofstream(path, std::ios::binary) << contents;
}

// A unit held for the length of a scope.
class held_unit {
 public:
  explicit held_unit(std::int64_t number) { status_ = __f90_get_numbered_unit_r(&unit_, number); }
  ~held_unit() {
    // A unit that was not obtained is not released. Check status() before using the pointer.
    if (status_ == 0) __f90_release_unit(unit_);
  }
  held_unit(const held_unit&) = delete;
  held_unit& operator=(const held_unit&) = delete;

  std::int32_t status() const { return status_; }
  unit_record* operator->() const { return unit_; }
  unit_record* get() const { return unit_; }

 private:
  unit_record* unit_ = nullptr;
  std::int32_t status_ = 0;
};

}  // namespace qelrt_test

// File status arrays by name and by unit, called as a Fortran compiler calls
// them.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qelrt/connect.h>
#include <qelrt/testing.h>
#include "qelrt/unit_record.h"

#include "fortran_text.h"
#include "host_calls.h"
#include "libqel.h"
#include "scratch_directory.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

QEL_COUNT_HOST_CALL(int, lstat64, (const char* path, struct stat64* status), (path, status))
QEL_COUNT_HOST_CALL(int, fstat64, (int fd, struct stat64* status), (fd, status))
QEL_COUNT_HOST_CALL(std::int32_t, __f90_get_numbered_unit_r,
                    (unit_record * *unit, std::int64_t number), (unit, number))
QEL_COUNT_HOST_CALL(void, __f90_release_unit, (unit_record * unit), (unit))

// stat64 is counted, and for the file named doctored_path reports the owner
// and device that a test puts in doctored_fields.
static std::string doctored_path;
// These values outlive the test that sets them. They have no effect once TearDown empties
// doctored_path.
static struct {
  uid_t user;
  gid_t group;
  dev_t device;
} doctored_fields;
// Written by hand because this wrapper also alters results, but named like the other counters so
// that host_status_calls can add it in.
inline std::atomic<long> host_calls_of_stat64{0};
// Default visibility lets calls made from a shared library bind to this definition instead of the
// C library's.
extern "C" __attribute__((visibility("default"))) int stat64(const char* path,
                                                             struct stat64* status) {
  ++host_calls_of_stat64;
  using function = int (*)(const char*, struct stat64*);
  // RTLD_NEXT finds the definition after this one in search order, so the wrapper does not call
  // itself. The static keeps the lookup to one.
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "stat64"));
  const int result = next(path, status);
  // The match is on the exact text handed to the host, so "./abc" would not match "abc". A failed
  // call leaves the record as the host left it.
  if (result == 0 && !doctored_path.empty() && doctored_path == path) {
    status->st_uid = doctored_fields.user;
    status->st_gid = doctored_fields.group;
    status->st_dev = doctored_fields.device;
  }
  return result;
}

namespace {

// A unit whose record exists is held by the runtime's inline lookup, which
// the counted operations never see; while this is armed every hold goes
// through them.
void take_holds_through_the_runtime() { qelrt::testing::refuse_inline_holds(true); }

constexpr std::size_t elements = 13;
using array_32 = std::array<std::int32_t, elements>;
using array_64 = std::array<std::int64_t, elements>;

// What a failing call must leave in statb.
constexpr std::int32_t mark = 0x5a5a5a5a;
array_32 marked_32() {
  array_32 a;
  a.fill(mark);
  return a;
}
array_64 marked_64() {
  array_64 a;
  a.fill(mark);
  return a;
}

// Adding the three together lets a test demand one host call, or none, without knowing which of
// them a routine uses.
long host_status_calls() {
  return host_calls_of_stat64 + host_calls_of_lstat64 + host_calls_of_fstat64;
}

// The thirteen fields of the host's record in Fortran order.
array_64 host_fields(const struct stat64& s) {
  // The host's owner and group are unsigned, so 3000000000 stays positive here, while the routines
  // are expected to give -1294967296. Comparing with this array therefore works only for ids below
  // 2^31; the test of larger ids writes out its own expected values.
  return {static_cast<std::int64_t>(s.st_dev),   static_cast<std::int64_t>(s.st_ino),
          static_cast<std::int64_t>(s.st_mode),  static_cast<std::int64_t>(s.st_nlink),
          static_cast<std::int64_t>(s.st_uid),   static_cast<std::int64_t>(s.st_gid),
          static_cast<std::int64_t>(s.st_rdev),  static_cast<std::int64_t>(s.st_size),
          static_cast<std::int64_t>(s.st_atime), static_cast<std::int64_t>(s.st_mtime),
          static_cast<std::int64_t>(s.st_ctime), static_cast<std::int64_t>(s.st_blksize),
          static_cast<std::int64_t>(s.st_blocks)};
}

array_64 widened(const array_32& a) {
  array_64 wide;
  for (std::size_t i = 0; i < elements; ++i) wide[i] = a[i];
  return wide;
}

// A by-name routine in either width, the 32-bit result widened for comparing.
struct name_routine {
  const char* name;
  // Each entry overwrites the whole of statb, on failure too, so callers may pass an uninitialised
  // array.
  std::function<int(const std::string& text, array_64& statb)> call;
};

std::vector<name_routine> by_name_routines() {
  return {
      {"stat_",
       [](const std::string& t, array_64& out) {
         array_32 statb = marked_32();
         const int status = stat_(t.data(), statb.data(), t.size());
         out = widened(statb);
         return status;
       }},
      {"lstat_",
       [](const std::string& t, array_64& out) {
         array_32 statb = marked_32();
         const int status = lstat_(t.data(), statb.data(), t.size());
         out = widened(statb);
         return status;
       }},
      {"stat64_",
       [](const std::string& t, array_64& out) {
         out = marked_64();
         return stat64_(t.data(), out.data(), t.size());
       }},
      {"lstat64_",
       [](const std::string& t, array_64& out) {
         out = marked_64();
         return lstat64_(t.data(), out.data(), t.size());
       }},
  };
}

struct unit_routine {
  const char* name;
  std::function<int(std::int32_t unit, array_64& statb)> call;
};

std::vector<unit_routine> by_unit_routines() {
  return {
      {"fstat_",
       [](std::int32_t unit, array_64& out) {
         array_32 statb = marked_32();
         const int status = fstat_(&unit, statb.data());
         out = widened(statb);
         return status;
       }},
      {"fstat64_",
       [](std::int32_t unit, array_64& out) {
         out = marked_64();
         return fstat64_(&unit, out.data());
       }},
  };
}

bool untouched(const array_64& statb) {
  return std::ranges::all_of(statb, [](std::int64_t e) { return e == mark; });
}

// Runs in a scratch directory holding the file "abc" ("hello", mode 0640).
class FileStatus : public ::testing::Test {
 protected:
  // The old directory has to be saved before the move, since the files below are made and named
  // relative to the scratch directory.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(scratch.path());
    scratch.file("abc", "hello");
    // The mode is set explicitly because the one given at creation depends on the umask.
    chmod("abc", 0640);
  }
  // The fixture leaves the scratch directory before that member is destroyed. The switches are
  // global, so they are cleared here, where a test cut short by a failed ASSERT still reaches
  // them.
  void TearDown() override {
    fs::current_path(previous_);
    qelrt::testing::fail_lookups(0);
    qelrt::testing::refuse_inline_holds(false);
    doctored_path.clear();
  }

  // This goes through the counting stat64 above, so call it before reading a counter. If the call
  // fails the test is marked failed and the zeroed record is returned.
  static array_64 host_status(const char* path) {
    struct stat64 status {};
    EXPECT_EQ(stat64(path, &status), 0);
    return host_fields(status);
  }

  scratch_directory scratch;

 private:
  fs::path previous_;
};

// "." followed by slashes and abc: a name of length bytes for the file abc.
std::string name_of_length(std::size_t length) {
  // For 1023 this gives one dot, 1019 slashes and "abc". The length must be at least 5: with 4 no
  // slash is left and the name becomes ".abc", another file.
  return "." + std::string(length - 4, '/') + "abc";
}

TEST_F(FileStatus, ElementsAreTheHostFieldsInTheirFixedOrder) {
  const array_64 expected = host_status("abc");
  // The loop compares against host_fields, so two elements are first pinned to values known from
  // SetUp: the mode, and the 5 bytes of "hello".
  EXPECT_EQ(expected[2], S_IFREG | 0640);
  EXPECT_EQ(expected[7], 5);
  for (const name_routine& r : by_name_routines()) {
    array_64 statb;
    errno = 0;
    EXPECT_EQ(r.call("abc", statb), 0) << r.name;
    EXPECT_EQ(statb, expected) << r.name;
  }
}

TEST_F(FileStatus, LstatDescribesASymbolicLinkAndStatItsTarget) {
  ASSERT_EQ(symlink("abc", "link"), 0);
  for (const name_routine& r : by_name_routines()) {
    array_64 statb;
    ASSERT_EQ(r.call("link", statb), 0) << r.name;
    const bool describes_link = std::string(r.name).starts_with("lstat");
    EXPECT_EQ(S_ISLNK(static_cast<mode_t>(statb[2])), describes_link) << r.name;
    // A symbolic link's size is the length of the target text, 3 for "abc"; the file behind it
    // holds 5 bytes.
    EXPECT_EQ(statb[7], describes_link ? 3 : 5) << r.name;
  }
}

TEST_F(FileStatus, NamesAreConvertedAfterTrimmingAndUpToANul) {
  struct name_case {
    const char* what;
    std::string text;
    int status;
  };
  // The s suffix keeps the bytes after an embedded NUL, which a plain literal would lose. In "abc
  // \0" the last byte is the NUL, so no blank is trimmed and the host is asked for "abc " with its
  // blank. Blank and empty names still reach the host, which answers ENOENT.
  const name_case cases[] = {
      {"NUL inside", "abc\0junk   "s, 0},
      {"blanks before a NUL stay", "abc \0"s, ENOENT},
      {"2000-byte variable", padded("abc", 2000), 0},
      {"trimmed length 1023", padded(name_of_length(1023), 1100), 0},
      {"trimmed length 1024", name_of_length(1024), ENAMETOOLONG},
      {"empty", "", ENOENT},
      {"all blanks", "     ", ENOENT},
      {"missing file", "missing", ENOENT},
      {"file as directory", "abc/x", ENOTDIR},
  };
  // Taken before the loop so that its own host call does not enter the counts.
  const array_64 expected = host_status("abc");
  for (const name_routine& r : by_name_routines()) {
    for (const name_case& c : cases) {
      const std::string copy = c.text;
      const long calls_before = host_status_calls();
      array_64 statb;
      errno = 0;
      EXPECT_EQ(r.call(c.text, statb), c.status) << r.name << ", " << c.what;
      if (c.status == 0) {
        EXPECT_EQ(statb, expected) << r.name << ", " << c.what;
      } else {
        EXPECT_EQ(errno, c.status) << r.name << ", " << c.what;
        EXPECT_TRUE(untouched(statb)) << r.name << ", " << c.what;
      }
      // Only a name that is too long stops before the host call.
      EXPECT_EQ(host_status_calls() - calls_before, c.status == ENAMETOOLONG ? 0 : 1)
          << r.name << ", " << c.what;
      EXPECT_EQ(c.text, copy) << r.name << " changed its argument";
    }
  }
}

// A negative length gives the host's answer for an empty name, ENOENT, and not a complaint about
// length.
TEST_F(FileStatus, NegativeHiddenLengthIsAnEmptyName) {
  array_32 statb = marked_32();
  EXPECT_EQ(stat_("abc", statb.data(), negative_length), ENOENT);
  array_64 wide = marked_64();
  EXPECT_EQ(stat64_("abc", wide.data(), negative_length), ENOENT);
  EXPECT_TRUE(untouched(widened(statb)));
  EXPECT_TRUE(untouched(wide));
}

TEST_F(FileStatus, FailedInitialisationIsReportedBeforeAnythingElse) {
  constexpr std::int32_t failure = 1777;
  const auto expect_failure = [&](const char* routine, int status, const array_64& statb) {
    EXPECT_EQ(status, failure) << routine;
    EXPECT_EQ(errno, failure) << routine;
    EXPECT_TRUE(untouched(statb)) << routine;
  };
  // Initialisation may already have been done by an earlier call, so it is forgotten and the
  // failure injected again for every routine.
  for (const name_routine& r : by_name_routines()) {
    qelrt::testing::forget_initialisation();
    qelrt::testing::fail_next_initialisation(failure);
    const long calls_before = host_status_calls();
    array_64 statb;
    errno = 0;
    // The helper takes statb by reference, so it sees what the call wrote whatever order the
    // arguments are evaluated in.
    expect_failure(r.name, r.call("abc", statb), statb);
    EXPECT_EQ(host_status_calls(), calls_before) << r.name;
  }
  for (const unit_routine& r : by_unit_routines()) {
    qelrt::testing::forget_initialisation();
    qelrt::testing::fail_next_initialisation(failure);
    const long lookups_before = host_calls_of___f90_get_numbered_unit_r;
    array_64 statb;
    errno = 0;
    expect_failure(r.name, r.call(6, statb), statb);
    EXPECT_EQ(host_calls_of___f90_get_numbered_unit_r, lookups_before) << r.name;
  }
}

TEST_F(FileStatus, UnitFailuresHoldNothingAfterwards) {
  constexpr std::int32_t lookup_failure = 1099;
  struct unit_case {
    const char* what;
    std::int32_t unit;
    std::int32_t injected_lookup_failure;
    int status;
    bool looked_up;
  };
  const unit_case cases[] = {
      // Lookups would fail here: a negative unit must not get that far.
      {"negative unit", -1, lookup_failure, 1001, false},
      {"most negative unit", INT32_MIN, 0, 1001, false},
      {"lookup fails", 10, lookup_failure, lookup_failure, true},
      {"unit not open", 77, 0, EBADF, true},
  };
  take_holds_through_the_runtime();
  for (const unit_routine& r : by_unit_routines()) {
    for (const unit_case& c : cases) {
      // Set for every case, because an injected failure would otherwise carry over; 0 turns it
      // off.
      qelrt::testing::fail_lookups(c.injected_lookup_failure);
      const long lookups_before = host_calls_of___f90_get_numbered_unit_r;
      const long releases_before = host_calls_of___f90_release_unit;
      const long calls_before = host_status_calls();
      array_64 statb;
      errno = 0;
      EXPECT_EQ(r.call(c.unit, statb), c.status) << r.name << ", " << c.what;
      EXPECT_EQ(errno, c.status) << r.name << ", " << c.what;
      EXPECT_TRUE(untouched(statb)) << r.name << ", " << c.what;
      EXPECT_EQ(host_status_calls(), calls_before) << r.name << ", " << c.what;
      const long lookups = host_calls_of___f90_get_numbered_unit_r - lookups_before;
      EXPECT_EQ(lookups, c.looked_up ? 1 : 0) << r.name << ", " << c.what;
      // Only a lookup that succeeded holds the unit, and it is released.
      const long held = c.status == lookup_failure ? 0 : lookups;
      // The negative units give 0 lookups and 0 releases, the failed lookup 1 and 0, and unit 77
      // gives 1 and 1: its lookup succeeds, and the hold must be given back although the answer is
      // EBADF.
      EXPECT_EQ(host_calls_of___f90_release_unit - releases_before, held)
          << r.name << ", " << c.what;
    }
  }
}

TEST_F(FileStatus, UnitGivesTheStatusOfItsFileOnBothPaths) {
  take_holds_through_the_runtime();
  // One reading serves both passes, since opening the file for reading without transferring data
  // changes none of the thirteen fields.
  const array_64 expected = host_status("abc");
  for (const auto path_kind : {qelrt::transfer_path::stream, qelrt::transfer_path::descriptor}) {
    ASSERT_EQ(qelrt::connect_file(20, "abc", qelrt::access_mode::read, path_kind), 0);
    for (const unit_routine& r : by_unit_routines()) {
      const long releases_before = host_calls_of___f90_release_unit;
      array_64 statb;
      EXPECT_EQ(r.call(20, statb), 0) << r.name;
      EXPECT_EQ(statb, expected) << r.name;
      // The successful path must give its hold back too, exactly once per call.
      EXPECT_EQ(host_calls_of___f90_release_unit - releases_before, 1) << r.name;
    }
    // Unit 20 is used again in the next pass, so it has to be free by then.
    ASSERT_EQ(qelrt::disconnect(20), 0);
  }
}

TEST_F(FileStatus, OutputStillInTheUnitBufferIsNotCounted) {
  for (const auto path_kind : {qelrt::transfer_path::stream, qelrt::transfer_path::descriptor}) {
    // In the second pass "out" already holds 8 bytes, so the size of 0 expected below also relies
    // on this connection emptying it.
    ASSERT_EQ(qelrt::connect_file(21, "out", qelrt::access_mode::write, path_kind), 0);
    ASSERT_EQ(qelrt::write_record(21, "pending", 7), 0);
    // Read after the write, so that only flushes caused by the status routines would count.
    const std::uint64_t flushes_before = qelrt::testing::flush_unit_calls();
    for (const unit_routine& r : by_unit_routines()) {
      array_64 statb;
      EXPECT_EQ(r.call(21, statb), 0) << r.name;
      EXPECT_EQ(statb[7], 0) << r.name;
    }
    EXPECT_EQ(qelrt::testing::flush_unit_calls(), flushes_before);
    ASSERT_EQ(qelrt::disconnect(21), 0);
    // Disconnecting writes out the 7 characters of "pending" and one byte that ends the record.
    EXPECT_EQ(fs::file_size("out"), 8u);
  }
}

TEST_F(FileStatus, OwnerAndDeviceAreWidenedAsSignedAndUnsigned) {
  doctored_path = "abc";
  // The user is above the largest INTEGER and must come back negative, the group is the largest
  // value that stays positive, and the device is 2^31, which must stay positive in 64 bits.
  doctored_fields = {.user = 3000000000u, .group = 2147483647u, .device = 0x80000000u};
  constexpr std::int64_t user_as_integer = 3000000000LL - 4294967296LL;

  array_64 wide = marked_64();
  ASSERT_EQ(stat64_("abc", wide.data(), 3), 0);
  EXPECT_EQ(wide[4], user_as_integer);
  EXPECT_EQ(wide[5], 2147483647);
  EXPECT_EQ(wide[0], 2147483648LL);

  // The 32-bit form holds the same bits in an INTEGER.
  array_32 narrow = marked_32();
  ASSERT_EQ(stat_("abc", narrow.data(), 3), 0);
  EXPECT_EQ(narrow[4], user_as_integer);
  // A device of 2^31 is not reported as overflow here: its bits are kept and read as the most
  // negative INTEGER.
  EXPECT_EQ(narrow[0], INT32_MIN);
}

class LargeFile : public FileStatus {
 protected:
  static constexpr std::int64_t size = std::int64_t{3} << 30;
  void SetUp() override {
    FileStatus::SetUp();
    ASSERT_EQ(truncate64("abc", size), 0);
    ASSERT_EQ(qelrt::connect_file(22, "abc", qelrt::access_mode::read,
                                  qelrt::transfer_path::descriptor),
              0);
  }
  void TearDown() override {
    qelrt::disconnect(22);
    FileStatus::TearDown();
  }
};

TEST_F(LargeFile, OverflowsTheIntegerFormsAndFitsTheInteger8Ones) {
  const std::int32_t unit = 22;
  const auto expect_overflow = [](const char* routine, int status, const array_32& statb) {
    EXPECT_EQ(status, EOVERFLOW) << routine;
    EXPECT_EQ(errno, EOVERFLOW) << routine;
    EXPECT_TRUE(untouched(widened(statb))) << routine;
  };
  // One array serves all three calls, since each must leave every element marked, even those whose
  // values would fit.
  array_32 narrow = marked_32();
  errno = 0;
  expect_overflow("stat_", stat_("abc", narrow.data(), 3), narrow);
  expect_overflow("lstat_", lstat_("abc", narrow.data(), 3), narrow);
  expect_overflow("fstat_", fstat_(&unit, narrow.data()), narrow);

  array_64 wide = marked_64();
  ASSERT_EQ(stat64_("abc", wide.data(), 3), 0);
  EXPECT_EQ(wide[7], size);
  // Marked again so that the size left by the previous call cannot pass for this one's.
  wide = marked_64();
  ASSERT_EQ(lstat64_("abc", wide.data(), 3), 0);
  EXPECT_EQ(wide[7], size);
  wide = marked_64();
  ASSERT_EQ(fstat64_(&unit, wide.data()), 0);
  EXPECT_EQ(wide[7], size);
}

}  // namespace

// getfd_, getfilep_, isatty_ and ttynam_ called as a Fortran compiler calls
// them, on units of the stand-in runtime.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fortran_text.h"
#include "libqel.h"
#include "qelrt/testing.h"
#include "record_text.h"
#include "unit_fixture.h"

using qelrt::access_mode;
using qelrt::transfer_path;

// fdopen is counted and its mode kept, so a test sees what getfilep_ asked
// for; the runtime's own fdopen calls are counted too.
inline std::atomic<long> host_calls_of_fdopen{0};
inline std::string last_fdopen_mode;
// Stands in front of the C library's fdopen for calls that resolve to this symbol. The call is
// counted and its mode kept before it is passed on, so a refused fdopen counts as well.
extern "C" __attribute__((visibility("default"))) std::FILE* fdopen(int fd, const char* mode) {
  ++host_calls_of_fdopen;
  last_fdopen_mode = mode;
  using function = std::FILE* (*)(int, const char*);
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "fdopen"));
  return next(fd, mode);
}

// Whether another thread can take the stream's lock: 0 when it could.
inline int try_lock_elsewhere(std::FILE* stream) {
  // A stream's lock is recursive for the thread that owns it, so a try from the calling thread
  // would succeed even while the lock is held. The lock is given back at once when taken, leaving
  // the stream as it was found.
  int result = -1;
  std::thread([&] {
    result = ftrylockfile(stream);
    if (result == 0) funlockfile(stream);
  }).join();
  return result;
}

// The runtime's release, watched while watch_releases is set: the stream of
// the released unit is tried from another thread first.
inline std::atomic<bool> watch_releases{false};
inline std::atomic<int> stream_lock_at_release{0};
// The probe runs before the real release, while the unit is still held and its stream pointer can
// be relied on. A unit without a stream leaves the last result as it was.
extern "C" __attribute__((visibility("default"))) void __f90_release_unit(unit_record* unit) {
  if (watch_releases && unit->stream != nullptr)
    stream_lock_at_release = try_lock_elsewhere(unit->stream);
  using function = void (*)(unit_record*);
  // RTLD_NEXT finds the runtime's definition behind this one, so the unit is really released after
  // the probe.
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "__f90_release_unit"));
  next(unit);
}

namespace {

constexpr int errno_before = 12345;
constexpr std::int32_t injected = 1234;

// Also used as stream_at(-1), the failure value of getfilep_ in pointer form, which the tests
// compare against before they touch the stream.
std::FILE* stream_at(std::intptr_t address) { return reinterpret_cast<std::FILE*>(address); }

// A pseudo-terminal whose slave side a test connects to a unit.
class pseudo_terminal {
 public:
  // The slave can be opened only after grantpt and unlockpt have succeeded on the master. The name
  // is copied because ptsname may reuse its buffer. If a step fails the name stays empty, which
  // connect_terminal reports.
  pseudo_terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      if (const char* name = ptsname(master_)) name_ = name;
  }
  ~pseudo_terminal() {
    if (master_ >= 0) close(master_);
  }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  const std::string& name() const { return name_; }
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
  // caller owns the descriptor; connect_terminal hands it to the unit.
  int open_slave() const { return open(name_.c_str(), O_RDWR | O_NOCTTY); }

 private:
  // Stays open for the life of the object, since closing the master hangs up the slave that the
  // unit uses.
  int master_;
  std::string name_;
};

// The result variable and its length come before the unit argument, as for a function that returns
// CHARACTER. The x filler shows any position left without text or blank.
std::string ttynam(std::int32_t unit, std::size_t length) {
  std::string result(length, 'x');
  ttynam_(result.data(), length, &unit);
  return result;
}

class UnitHandles : public UnitTest {
 protected:
  static constexpr std::int32_t unit = 20;

  // Connects unit to the slave side of terminal.
  void connect_terminal(const pseudo_terminal& terminal, transfer_path path_kind) {
    ASSERT_FALSE(terminal.name().empty()) << "no pseudo-terminal";
    connect_descriptor(unit, terminal.open_slave(), access_mode::read_write, path_kind);
  }
};

// ---- getfd_ and getfilep_

struct handle_routine {
  const char* name;
  // Both routines are brought to one signature returning intptr_t, wide enough for an address, so
  // a single table of failures can drive them.
  std::function<std::intptr_t(const std::int32_t*)> call;
};

const handle_routine handle_routines[] = {
    {"getfd_", [](const std::int32_t* lunit) -> std::intptr_t { return getfd_(lunit); }},
    {"getfilep_", [](const std::int32_t* lunit) { return getfilep_(lunit); }},
};

TEST_F(UnitHandles, EntryFailuresGiveMinusOneWithTheirNumberInErrno) {
  connect_file(unit, access_mode::read_write, transfer_path::descriptor);
  const std::int32_t negative = -1;
  const std::int32_t not_open = closed_unit;
  // The rows fix the order of the checks: initialisation comes before the missing argument, and
  // the rows for a missing or negative unit inject a lookup failure that would give 1234 if a
  // lookup were made. A unit that is not open also gives -1 but leaves errno alone, unlike the
  // other rows.
  const struct {
    const char* condition;
    const std::int32_t* lunit;
    std::int32_t initialisation_failure;
    std::int32_t lookup_failure;
    int expected_errno;
  } cases[] = {
      {"initialisation fails", &unit, injected, 0, injected},
      {"initialisation fails, no unit argument", nullptr, injected, 0, injected},
      {"no unit argument", nullptr, 0, injected, 1056},
      {"negative unit", &negative, 0, injected, 1001},
      {"lookup fails", &unit, 0, injected, injected},
      {"unit not open", &not_open, 0, 0, errno_before},
  };
  for (const handle_routine& routine : handle_routines) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(routine.name) + ": " + c.condition);
      // The fixture has already connected a unit, so initialisation must be forgotten before a
      // failure of the next one can take effect.
      if (c.initialisation_failure != 0) {
        qelrt::testing::forget_initialisation();
        qelrt::testing::fail_next_initialisation(c.initialisation_failure);
      }
      qelrt::testing::fail_lookups(c.lookup_failure);
      errno = errno_before;
      EXPECT_EQ(routine.call(c.lunit), -1);
      EXPECT_EQ(errno, c.expected_errno);
      qelrt::testing::fail_lookups(0);
    }
  }
}

TEST_F(UnitHandles, GetfdGivesTheUnitsDescriptorOrItsStreams) {
  const int fd = open(file_of(unit).c_str(), O_RDWR);
  connect_descriptor(unit, fd, access_mode::read_write, transfer_path::descriptor);
  EXPECT_EQ(getfd_(&unit), fd);

  const std::int32_t stream_unit = 21;
  connect_file(stream_unit, access_mode::read, transfer_path::stream);
  std::FILE* stream = nullptr;
  {
    // The descriptor field is not what counts once there is a stream.
    held_record record(stream_unit);
    stream = record->stream;
    // With the field spoilt, the right answer can come only from the stream. The hold ends with
    // this block, before getfd_ looks the unit up itself.
    record->fd = -1;
  }
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(getfd_(&stream_unit), fileno(stream));
}

// On either path and in every mode, getfd_ and the stream of getfilep_ name
// the descriptor the unit was connected to; the stream and fputc_ write in
// the order of the calls, and the unit closes the descriptor when it goes.
TEST_F(UnitHandles, GetfdAndTheStreamOfGetfilepNameTheUnitsDescriptor) {
  const access_mode modes[] = {access_mode::read, access_mode::write, access_mode::read_write};
  std::int32_t case_unit = 40;
  for (const transfer_path path : {transfer_path::stream, transfer_path::descriptor})
    for (const access_mode mode : modes) {
      SCOPED_TRACE(testing::Message() << (path == transfer_path::stream ? "stream" : "descriptor")
                                      << " mode " << static_cast<int>(mode));
      ++case_unit;
      // Opened for both directions whatever the unit's mode, so any of the stream modes is
      // acceptable to fdopen and the mode under test is the unit's alone.
      const int fd = open(file_of(case_unit).c_str(), O_RDWR);
      connect_descriptor(case_unit, fd, mode, path);
      EXPECT_EQ(getfd_(&case_unit), fd);
      std::FILE* stream = stream_at(getfilep_(&case_unit));
      ASSERT_NE(stream, stream_at(-1));
      EXPECT_EQ(fileno(stream), fd);
      EXPECT_EQ(getfd_(&case_unit), fileno(stream));
      if (mode != access_mode::read) {
        const char first = 'a';
        const char last = 'c';
        // One byte through the runtime, one through the stream and one through the runtime again:
        // only if both share one order of output does the file hold "abc".
        ASSERT_EQ(fputc_(&case_unit, &first, 1), 0);
        ASSERT_GE(fputs("b", stream), 0);
        ASSERT_EQ(fputc_(&case_unit, &last, 1), 0);
      }
      ASSERT_EQ(qelrt::disconnect(case_unit), 0);
      // Checked before contents_of opens a file, which could be given the same number and make the
      // descriptor look open.
      EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor stays open";
      EXPECT_EQ(contents_of(case_unit), mode != access_mode::read ? "abc" : "");
    }
}

TEST_F(UnitHandles, GetfilepMakesAStreamInTheModeTheUnitAllows) {
  // The mode follows the access allowed and, for read-write units, the last transfer: "w+" after a
  // WRITE, otherwise "r+". Unlike fopen, fdopen does not truncate for a w mode, so the record
  // already written is kept.
  const struct {
    const char* state;
    access_mode mode;
    bool record_written;
    bool record_read;
    const char* stream_mode;
  } cases[] = {
      {"read only", access_mode::read, false, false, "r"},
      {"read only, after a READ", access_mode::read, false, true, "r"},
      {"write only", access_mode::write, false, false, "w"},
      {"write only, after a WRITE", access_mode::write, true, false, "w"},
      {"read-write", access_mode::read_write, false, false, "r+"},
      {"read-write, after a READ", access_mode::read_write, false, true, "r+"},
      {"read-write, after a WRITE", access_mode::read_write, true, false, "w+"},
  };
  std::int32_t number = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const std::int32_t case_unit = number++;
    connect_file(case_unit, c.mode, transfer_path::descriptor, "a record\n");
    std::string record;
    if (c.record_read) {
      ASSERT_EQ(read_record_text(case_unit, record), 0);
    }
    if (c.record_written) {
      ASSERT_EQ(qelrt::write_record(case_unit, "new", 3), 0);
    }
    // Reset after the records are transferred, so that only the call made by getfilep_ is counted.
    host_calls_of_fdopen = 0;
    const std::intptr_t address = getfilep_(&case_unit);
    ASSERT_NE(address, -1);
    EXPECT_EQ(host_calls_of_fdopen, 1);
    EXPECT_EQ(last_fdopen_mode, c.stream_mode);
    // The stream works in each direction the unit allows, and only in those.
    std::FILE* stream = stream_at(address);
    const bool writable = c.mode != access_mode::read;
    const bool readable = c.mode != access_mode::write;
    // The flush belongs to the check, as fputc alone may succeed by filling the buffer without
    // reaching the descriptor.
    EXPECT_EQ(fputc('z', stream) != EOF && fflush(stream) == 0, writable);
    // On a read-only unit the refused fputc has set the error flag, which would otherwise be taken
    // for a failed read below.
    clearerr(stream);
    // A stream open for both directions needs a positioning call between output and input.
    fseek(stream, 0, SEEK_SET);
    // The character does not matter, and neither does end of file: ferror alone tells a refused
    // read from an empty one.
    fgetc(stream);
    EXPECT_EQ(ferror(stream) == 0, readable);
  }
}

TEST_F(UnitHandles, PendingOutputReachesTheFileBeforeTheStreamTakesOver) {
  connect_file(unit, access_mode::read_write, transfer_path::descriptor);
  ASSERT_EQ(qelrt::write_record(unit, "first", 5), 0);
  // Shows that the record is still in the unit's buffer; without that the flush checked below
  // would prove nothing.
  ASSERT_EQ(contents_of(unit), "");
  const std::uint64_t flushes = qelrt::testing::flush_unit_calls();

  std::FILE* stream = stream_at(getfilep_(&unit));
  ASSERT_NE(stream, stream_at(-1));
  EXPECT_EQ(qelrt::testing::flush_unit_calls(), flushes + 1);
  EXPECT_EQ(contents_of(unit), "first\n");
  {
    held_record record(unit);
    EXPECT_EQ(record->stream, stream);
    // The three pointers meet at the base, so the buffer counts as empty and "first" cannot be
    // written a second time when the unit is disconnected.
    EXPECT_EQ(record->data_start, record->buffer_base);
    EXPECT_EQ(record->cursor, record->buffer_base);
    EXPECT_EQ(record->data_end, record->buffer_base);
    EXPECT_NE(record->state & unit_writing, 0u) << "the bits stay as they were";
  }
  // Output through the stream and through the runtime lands in order.
  fputs("second\n", stream);
  ASSERT_EQ(qelrt::write_record(unit, "third", 5), 0);
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents_of(unit), "first\nsecond\nthird\n");
}

TEST_F(UnitHandles, AFailedFlushKeepsThePendingOutputAndMakesNoStream) {
  connect_file(unit, access_mode::read_write, transfer_path::descriptor);
  ASSERT_EQ(qelrt::write_record(unit, "kept", 4), 0);
  // Fails the flush that getfilep_ needs before it may make a stream. The zero count of fdopen
  // calls below shows that it stops there and does not go on with output still pending.
  qelrt::testing::fail_flushes(EIO);
  host_calls_of_fdopen = 0;
  errno = 0;
  EXPECT_EQ(getfilep_(&unit), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(host_calls_of_fdopen, 0);
  // Must be cleared before the disconnect, which has to flush the kept record to the file.
  qelrt::testing::fail_flushes(0);
  {
    held_record record(unit);
    EXPECT_EQ(record->stream, nullptr);
  }
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents_of(unit), "kept\n");
}

TEST_F(UnitHandles, GetfilepGivesTheSameStreamOnEveryCall) {
  connect_file(unit, access_mode::read, transfer_path::descriptor);
  const std::int32_t stream_unit = 21;
  connect_file(stream_unit, access_mode::read, transfer_path::stream);
  std::FILE* own_stream = nullptr;
  {
    held_record record(stream_unit);
    own_stream = record->stream;
  }
  // Reset after both units are connected, since connecting on the stream path may call fdopen
  // itself. The final count of 1 then covers four calls of getfilep_: one made a stream and three
  // returned an existing one.
  host_calls_of_fdopen = 0;
  const std::intptr_t made = getfilep_(&unit);
  ASSERT_NE(made, -1);
  EXPECT_EQ(getfilep_(&unit), made);
  EXPECT_EQ(getfilep_(&unit), made);
  EXPECT_EQ(getfilep_(&stream_unit), reinterpret_cast<std::intptr_t>(own_stream));
  EXPECT_EQ(host_calls_of_fdopen, 1);
  EXPECT_EQ(fileno(stream_at(made)), getfd_(&unit));
}

TEST_F(UnitHandles, OnlyDescriptorsUpTo255GetAStream) {
  const struct {
    int fd;
    bool gets_stream;
  } cases[] = {{255, true}, {256, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fd);
    // 255 is odd and gives unit 41, 256 is even and gives unit 40, so each case has its own unit
    // and file.
    const std::int32_t case_unit = 40 + c.fd % 2;
    const int fd = open(file_of(case_unit).c_str(), O_RDWR);
    // Puts the file on the exact number wanted. The first descriptor is then closed, leaving the
    // unit the owner of the only one.
    ASSERT_EQ(dup2(fd, c.fd), c.fd);
    close(fd);
    connect_descriptor(case_unit, c.fd, access_mode::read_write, transfer_path::descriptor);
    host_calls_of_fdopen = 0;
    errno = errno_before;
    const std::intptr_t address = getfilep_(&case_unit);
    EXPECT_EQ(address != -1, c.gets_stream);
    // For 256 the count stays 0, so the limit is applied before fdopen is tried, and errno is left
    // alone. getfd_ still names the descriptor.
    EXPECT_EQ(host_calls_of_fdopen, c.gets_stream ? 1 : 0);
    if (address != -1) {
      EXPECT_EQ(fileno(stream_at(address)), c.fd);
    } else {
      EXPECT_EQ(errno, errno_before);
    }
    EXPECT_EQ(getfd_(&case_unit), c.fd);
  }
}

TEST_F(UnitHandles, AFailedFdopenLeavesTheUnitWithoutAStream) {
  // A read-write unit on a descriptor open for reading only: "r+" is refused.
  const int fd = open(file_of(unit).c_str(), O_RDONLY);
  connect_descriptor(unit, fd, access_mode::read_write, transfer_path::descriptor);
  errno = 0;
  EXPECT_EQ(getfilep_(&unit), -1);
  // The number comes from fdopen, which refuses a mode that the descriptor's own access does not
  // permit.
  EXPECT_EQ(errno, EINVAL);
  held_record record(unit);
  EXPECT_EQ(record->stream, nullptr);
  // The unit keeps its descriptor after the failure and stays usable without a stream.
  EXPECT_EQ(record->fd, fd);
}

TEST_F(UnitHandles, TheNewStreamIsHeldWithTheUnitAndFreeAfterIt) {
  struct hold_case {
    const char* what;
    bool threads_running;
    bool through_runtime;  // else held inline, which the watch does not see
  };
  const hold_case cases[] = {
      {"one thread", false, false},
      {"several threads, held inline", true, false},
      {"several threads, held by the runtime", true, true},
  };
  std::int32_t case_unit = 50;
  for (const hold_case& c : cases) {
    SCOPED_TRACE(c.what);
    ++case_unit;
    connect_file(case_unit, access_mode::read_write, transfer_path::descriptor);
    if (c.threads_running) std::thread([] {}).join();
    // Only the last case sends the release through __f90_release_unit, where the watch can try the
    // stream. In the others stream_lock_at_release stays 0 and is not checked.
    qelrt::testing::refuse_inline_holds(c.through_runtime);
    stream_lock_at_release = 0;
    watch_releases = true;
    std::FILE* stream = stream_at(getfilep_(&case_unit));
    watch_releases = false;
    qelrt::testing::refuse_inline_holds(false);
    ASSERT_NE(stream, stream_at(-1));
    // The stream being free afterwards shows the lock was taken and given
    // back once.
    if (c.through_runtime) {
      // Not 0 means that another thread failed to get the stream at the moment the unit was about
      // to be released.
      EXPECT_NE(stream_lock_at_release, 0) << "the stream was free while the unit was held";
    }
    EXPECT_EQ(try_lock_elsewhere(stream), 0);
  }
}

// ---- isatty_ and ttynam_

TEST_F(UnitHandles, AUnitOnATerminalIsATerminalByItsName) {
  pseudo_terminal terminal;
  const std::string& name = terminal.name();
  for (const transfer_path path_kind : {transfer_path::descriptor, transfer_path::stream}) {
    SCOPED_TRACE(path_kind == transfer_path::stream ? "stream" : "descriptor");
    connect_terminal(terminal, path_kind);
    EXPECT_EQ(isatty_(&unit), 1);
    // Three lengths: ten more than the name gives ten blanks after it, 5 cuts it to "/dev/", and
    // the exact length leaves neither a blank nor a NUL.
    EXPECT_EQ(ttynam(unit, name.size() + 10), padded(name, name.size() + 10));
    EXPECT_EQ(ttynam(unit, 5), "/dev/");
    EXPECT_EQ(ttynam(unit, name.size()), name);
  }
}

TEST_F(UnitHandles, AUnitOnAPlainFileIsNoTerminal) {
  connect_file(unit, access_mode::read_write, transfer_path::descriptor);
  EXPECT_EQ(isatty_(&unit), 0);
  EXPECT_EQ(ttynam(unit, 20), padded("", 20));
}

// Unlike getfd_ and getfilep_, these two report no reason: a failed lookup gives 0 or blanks, and
// errno keeps its value. One check of errno covers both calls.
TEST_F(UnitHandles, TerminalQueriesAnswerFalseAndBlanksAndLeaveErrnoAlone) {
  pseudo_terminal terminal;
  connect_terminal(terminal, transfer_path::descriptor);
  const struct {
    const char* condition;
    std::int32_t lunit;
    std::int32_t lookup_failure;
  } cases[] = {
      {"negative unit", -1, 0},
      {"lookup fails", unit, injected},
      {"unit not open", closed_unit, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    qelrt::testing::fail_lookups(c.lookup_failure);
    errno = errno_before;
    EXPECT_EQ(isatty_(&c.lunit), 0);
    EXPECT_EQ(ttynam(c.lunit, 12), padded("", 12));
    EXPECT_EQ(errno, errno_before);
    qelrt::testing::fail_lookups(0);
  }
}

TEST_F(UnitHandles, IsattyOfANegativeUnitDoesNotInitialiseTheRuntime) {
  const std::int32_t negative = -1;
  qelrt::testing::forget_initialisation();
  EXPECT_EQ(isatty_(&negative), 0);
  // Still 0 after the call, so isatty_ turned the negative unit away before any initialisation.
  // ttynam_ gives blanks for the same unit, yet leaves the flag set.
  EXPECT_EQ(__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE), 0);
  // ttynam_ initialises before it looks at the unit.
  EXPECT_EQ(ttynam(negative, 4), "    ");
  EXPECT_NE(__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE), 0);
}

TEST_F(UnitHandles, TerminalQueriesGoOnWhenInitialisationFails) {
  pseudo_terminal terminal;
  connect_terminal(terminal, transfer_path::descriptor);
  qelrt::testing::forget_initialisation();
  qelrt::testing::fail_next_initialisation(injected);
  EXPECT_EQ(isatty_(&unit), 1);
  // Repeated for ttynam_, so that it too meets a failing initialisation of its own. The unit
  // connected earlier is still found by both.
  qelrt::testing::forget_initialisation();
  qelrt::testing::fail_next_initialisation(injected);
  EXPECT_EQ(ttynam(unit, terminal.name().size()), terminal.name());
}

TEST_F(UnitHandles, TtynamWithoutRoomWritesNothing) {
  pseudo_terminal terminal;
  // The unit is on a real terminal, so there is a name to write, and an untouched result is due to
  // the length alone.
  connect_terminal(terminal, transfer_path::descriptor);
  for (const std::size_t length : {std::size_t{0}, negative_length}) {
    char result[4] = {'x', 'x', 'x', 'x'};
    ttynam_(result, length, &unit);
    EXPECT_EQ(std::string(result, 4), "xxxx") << length;
  }
}

}  // namespace

/*
 * Checks the routines a Fortran program calls for environment variables, for host, process and
 * user identity, and for signal handling against the C library's own view of the same process.
 * Text passes as a pointer with a separate length, so result buffers are prefilled with x and
 * compared whole, blanks included. The signal tests go through install, which returns the handling
 * it replaced, and then raise the signal on the calling thread, so the counters can be read as
 * soon as raise returns. They put the default handling back afterwards, because dispositions
 * belong to the whole process.
 */
#include <libqel.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fortran_text.h"
#include "host.h"

namespace {

// The length is passed apart from the text, so a case can claim 0 or negative_length while a real
// name stands behind the pointer. A byte the routine fails to write stays x and shows in the
// comparison.
std::string value_of(const std::string& name, std::size_t name_len, std::size_t value_len = 16) {
  std::string value(value_len, 'x');
  getenv_(name.data(), value.data(), name_len, value.size());
  return value;
}

class EnvironmentNames : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QEL_PROBE", "found", 1);
    // Differs from QEL_PROBE only by its final blank, so trimming the name at the wrong moment
    // finds the other value.
    setenv("QEL_PROBE ", "blank-ended", 1);
    setenv("QEL_EMPTY", "", 1);
    setenv(std::string(255, 'A').c_str(), "in the buffer", 1);
    setenv(std::string(256, 'B').c_str(), "on the heap", 1);
    setenv(std::string(300, 'C').c_str(), "very long", 1);
  }
};

// A NUL ends the name: the 17 bytes QEL_PROBE, NUL, garbage give found. Blanks before that NUL
// belong to the name, so the 11 bytes with one blank before it give blank-ended, while blanks
// ending a text without a NUL are dropped. An empty name and an unset variable both give 16
// blanks.
TEST_F(EnvironmentNames, NameIsFormedFromTheFortranText) {
  using namespace std::string_literals;
  const struct {
    std::string name;
    std::size_t name_len;
    std::string expected;
  } cases[] = {
      {padded("QEL_PROBE", 80), 80, padded("found", 16)},
      {"QEL_PROBE\0garbage"s, 17, padded("found", 16)},
      {"QEL_PROBE \0"s, 11, padded("blank-ended", 16)},
      {"\0QEL_PROBE"s, 10, padded("", 16)},
      {padded("", 20), 20, padded("", 16)},
      {"QEL_PROBE", 0, padded("", 16)},
      {"QEL_PROBE", negative_length, padded("", 16)},
      {padded("QEL_EMPTY", 12), 12, padded("", 16)},
      {padded("QEL_UNSET_NAME", 20), 20, padded("", 16)},
      {padded(std::string(255, 'A'), 400), 400, padded("in the buffer", 16)},
      {std::string(256, 'B'), 256, padded("on the heap", 16)},
      {padded(std::string(300, 'C'), 310), 310, padded("very long", 16)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(value_of(c.name, c.name_len), c.expected) << c.name.substr(0, 20);
}

TEST_F(EnvironmentNames, ValueIsCutOrPaddedToTheVariable) {
  EXPECT_EQ(value_of("QEL_PROBE", 9, 3), "fou");
  EXPECT_EQ(value_of("QEL_PROBE", 9, 8), "found   ");
  EXPECT_EQ(value_of("QEL_PROBE", 9, 0), "");
}

TEST_F(EnvironmentNames, BothNamesReachTheSameRoutine) {
  std::string value(8, 'x');
  __getenv_("QEL_PROBE", value.data(), 9, value.size());
  EXPECT_EQ(value, "found   ");
}

TEST(HostName, IsTheNodeNameCutToTheVariable) {
  struct utsname host;
  ASSERT_EQ(uname(&host), 0);
  // The last length exceeds the whole nodename field, so blanks must fill the rest; 4 and 1 cut a
  // longer name, and a cut still returns 0.
  for (const std::size_t length : {std::size_t{4}, std::size_t{1}, sizeof host.nodename + 8}) {
    std::string name(length, 'x');
    EXPECT_EQ(hostnm_(name.data(), name.size()), 0);
    EXPECT_EQ(name, padded(host.nodename, length));
  }
}

TEST(ProcessIdentity, IsTheHostsOwn) {
  EXPECT_EQ(getpid_(), getpid());
  EXPECT_EQ(getuid_(), static_cast<int32_t>(getuid()));
  EXPECT_EQ(getgid_(), static_cast<int32_t>(getgid()));
  // getlogin gives null when it finds no login name, as can happen without a terminal; 40 blanks
  // are expected then.
  const char* login = getlogin();
  std::string name(40, 'x');
  getlog_(name.data(), name.size());
  EXPECT_EQ(name, padded(login != nullptr ? login : "", 40));
}

// Fortran procedures: the signal number arrives by reference.
int32_t first_number = -1, first_calls = 0, second_calls = 0;
void first_procedure(int32_t* number) { first_number = *number, ++first_calls; }
void second_procedure(int32_t*) { ++second_calls; }
void c_handler(int) {}

// Flag -1 installs proc, 0 sets the default and 1 ignores the signal. The result is the previous
// handling: 0 for the default, 1 for ignored, otherwise the address of the procedure or C handler.
intptr_t install(int32_t signum, void (*proc)(int32_t*), int32_t flag) {
  return signal_(&signum, proc, &flag);
}

intptr_t address_of(void (*procedure)(int32_t*)) { return reinterpret_cast<intptr_t>(procedure); }

class SignalDispatch : public ::testing::Test {
 protected:
  void SetUp() override { first_number = -1, first_calls = second_calls = 0; }
  void TearDown() override { std::signal(SIGUSR1, SIG_DFL); }
};

TEST_F(SignalDispatch, ProcedureReceivesTheSignalNumber) {
  EXPECT_EQ(install(SIGUSR1, first_procedure, -1), 0) << "the default was in force";
  ASSERT_EQ(std::raise(SIGUSR1), 0);
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(first_number, SIGUSR1);
}

TEST_F(SignalDispatch, PreviousHandlingIsReturned) {
  install(SIGUSR1, first_procedure, -1);
  EXPECT_EQ(install(SIGUSR1, second_procedure, -1), address_of(first_procedure));
  ASSERT_EQ(std::raise(SIGUSR1), 0);
  EXPECT_EQ(second_calls, 1);
  EXPECT_EQ(first_calls, 0);
  // Flag 1 ignores the signal although a procedure is passed, so the next raise leaves
  // second_calls at 1 and the install after it returns 1.
  EXPECT_EQ(install(SIGUSR1, first_procedure, 1), address_of(second_procedure));
  ASSERT_EQ(std::raise(SIGUSR1), 0) << "ignored";
  EXPECT_EQ(second_calls, 1);
  EXPECT_EQ(install(SIGUSR1, first_procedure, 0), 1);
  // Installed without signal_, so the result must reflect the handling really in force, not just
  // what signal_ set itself.
  std::signal(SIGUSR1, c_handler);
  EXPECT_EQ(install(SIGUSR1, first_procedure, 0), reinterpret_cast<intptr_t>(c_handler));
}

TEST_F(SignalDispatch, NumbersOutsideTheHostsSignalsAreRefused) {
  for (const int32_t signum : {-1, SIGRTMAX + 1, 65, INT32_MIN, INT32_MAX}) {
    // Cleared so that the EINVAL seen below comes from this call.
    errno = 0;
    EXPECT_EQ(install(signum, first_procedure, -1), -EINVAL) << signum;
    EXPECT_EQ(errno, EINVAL) << signum;
  }
}

// Every number up to SIGRTMAX reaches its procedure, the real-time ones too.
TEST_F(SignalDispatch, HighestSignalsReachTheirProcedure) {
  for (const int32_t signum : {45, 46, SIGRTMAX - 1, SIGRTMAX}) {
    first_calls = 0;
    EXPECT_EQ(install(signum, first_procedure, -1), 0) << signum;
    // Getting its own address back shows that the first install took effect for this number.
    EXPECT_EQ(install(signum, first_procedure, -1), address_of(first_procedure)) << signum;
    const int raised = std::raise(signum);
    // qemu-user keeps the host's highest signals for itself: the PowerPC
    // guest's cannot be raised there.
    if (raised != 0 && pointers_are_32_bits && big_endian && signum > 46) {
      std::signal(signum, SIG_DFL);
      continue;
    }
    ASSERT_EQ(raised, 0) << signum;
    EXPECT_EQ(first_calls, 1) << signum;
    EXPECT_EQ(first_number, signum);
    // TearDown resets SIGUSR1 alone, so the loop restores each number it used.
    std::signal(signum, SIG_DFL);
  }
}

// A flag above 1 is no disposition: refused, and the handling in force stays.
TEST_F(SignalDispatch, FlagsAboveOneAreRefused) {
  install(SIGUSR1, first_procedure, -1);
  for (const int32_t flag : {2, 3, 100, INT32_MAX}) {
    errno = 0;
    EXPECT_EQ(install(SIGUSR1, second_procedure, flag), -EINVAL) << flag;
    EXPECT_EQ(errno, EINVAL) << flag;
  }
  ASSERT_EQ(std::raise(SIGUSR1), 0);
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(second_calls, 0);
  // Checks once more that the refused flags replaced nothing, and restores the default through the
  // routine itself.
  EXPECT_EQ(install(SIGUSR1, first_procedure, 0), address_of(first_procedure));
}

// The host refuses 0, SIGKILL and SIGSTOP, and the C library the numbers
// below SIGRTMIN that it keeps for itself (32 and 33 with glibc), with any
// flag the routine takes.
TEST_F(SignalDispatch, HostRefusalGivesMinusOne) {
  std::vector<int32_t> refused = {0, SIGKILL, SIGSTOP};
  for (int32_t kept = 32; kept < SIGRTMIN; ++kept) refused.push_back(kept);
  for (const int32_t signum : refused) {
    for (const int32_t flag : {-1, 0, 1}) {
      errno = 0;
      EXPECT_EQ(install(signum, first_procedure, flag), -1) << signum << ", flag " << flag;
      EXPECT_EQ(errno, EINVAL) << signum << ", flag " << flag;
    }
  }
}

// Threads installing procedures for one signal while others raise it: each
// delivery reaches one of the installed procedures, never anything else.
std::atomic<int32_t> deliveries{0};
// A delivery with a wrong number is left out, which makes the final total fall short.
void counting_procedure(int32_t* number) {
  if (*number == SIGUSR2) deliveries.fetch_add(1, std::memory_order_relaxed);
}
// Has an address of its own but feeds the same count, so the total does not depend on which
// procedure was in force.
void other_counting_procedure(int32_t* number) { counting_procedure(number); }

TEST(SignalDispatchUnderThreads, EveryDeliveryReachesAnInstalledProcedure) {
  // Must precede the first raise, since the default action of SIGUSR2 ends the process.
  install(SIGUSR2, counting_procedure, -1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> installers;
  for (int t = 0; t < 3; ++t)
    installers.emplace_back([&stop, t] {
      while (!stop.load())
        install(SIGUSR2, t % 2 == 0 ? counting_procedure : other_counting_procedure, -1);
    });
  constexpr int raised = 2000;
  // raise returns only after the handler has run on this thread, so signals cannot merge while
  // pending: 2000 raises must give 2000 deliveries.
  for (int i = 0; i < raised; ++i) ASSERT_EQ(std::raise(SIGUSR2), 0);
  stop.store(true);
  for (std::thread& installer : installers) installer.join();
  // Only after the joins, or an installer could put its procedure back.
  std::signal(SIGUSR2, SIG_DFL);
  EXPECT_EQ(deliveries.load(), raised);
}

}  // namespace

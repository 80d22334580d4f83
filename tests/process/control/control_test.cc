// Process control through real processes and real signals.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libqel.h>
#include <qelrt/connect.h>

#include <barrier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.h"

namespace {

// The length goes separately, as a Fortran call passes it, so trailing blanks and embedded NULs in
// the string reach the routine.
int32_t run_system(const std::string& command) { return system_(command.data(), command.size()); }
int32_t run_sh(const std::string& command) { return sh_(command.data(), command.size()); }

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// SHELL set (or unset) for one test, put back afterwards.
class shell_variable {
 public:
  explicit shell_variable(const char* value) {
    if (const char* old = std::getenv("SHELL")) old_ = old;
    if (value != nullptr)
      setenv("SHELL", value, 1);
    else
      unsetenv("SHELL");
  }
  ~shell_variable() {
    if (old_)
      setenv("SHELL", old_->c_str(), 1);
    else
      unsetenv("SHELL");
  }
  shell_variable(const shell_variable&) = delete;
  shell_variable& operator=(const shell_variable&) = delete;

 private:
  std::optional<std::string> old_;
};

// An exception that escaped the body of in_child.
constexpr int escaped_exception = 70;

// Runs body in a child process; its wait status. An exception never takes
// the child back into the suite: it ends the child with escaped_exception.
template <typename Body>
int in_child(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      body();
    } catch (...) {
      _exit(escaped_exception);
    }
    // _exit skips the exit handlers and stdio flushing, so output the parent had buffered at the
    // fork is not written a second time by the child.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The count includes the descriptor opendir itself holds. Two counts taken this way carry the same
// extra one, so comparing them still shows a leak.
int open_descriptors() {
  int count = 0;
  DIR* directory = opendir("/proc/self/fd");
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(directory);
  return count;
}

// The C library adds flags of its own when it installs an action, so the
// handler is what is compared.
bool same_action(const struct sigaction& a, const struct sigaction& b) {
  return a.sa_handler == b.sa_handler;
}

// Handlers may write a volatile sig_atomic_t without a data race in their own thread, which is why
// the handlers here do nothing beyond one assignment.
volatile sig_atomic_t interrupts_seen = 0;
void count_interrupt(int) { interrupts_seen = interrupts_seen + 1; }

volatile sig_atomic_t alarm_signal = 0;
void note_alarm(int signum) { alarm_signal = signum; }

void ignore_signal(int) {}

// The dispositions of SIGINT and SIGQUIT set for one test, put back afterwards.
class interrupt_dispositions {
 public:
  // One action structure serves both signals, with an empty mask and no flags. Each sigaction call
  // stores the earlier disposition in its member, which the destructor puts back.
  interrupt_dispositions(void (*interrupt)(int), void (*quit)(int)) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = interrupt;
    sigaction(SIGINT, &action, &interrupt_before_);
    action.sa_handler = quit;
    sigaction(SIGQUIT, &action, &quit_before_);
  }
  ~interrupt_dispositions() {
    sigaction(SIGINT, &interrupt_before_, nullptr);
    sigaction(SIGQUIT, &quit_before_, nullptr);
  }
  interrupt_dispositions(const interrupt_dispositions&) = delete;
  interrupt_dispositions& operator=(const interrupt_dispositions&) = delete;

 private:
  struct sigaction interrupt_before_ {};
  struct sigaction quit_before_ {};
};

void (*current_handler(int signum))(int) {
  struct sigaction action {};
  // A null new action makes sigaction report the disposition without changing it.
  sigaction(signum, nullptr, &action);
  return action.sa_handler;
}

// A command that writes the signals it ignores (the SigIgn line of its
// status) into path.
std::string report_ignored_signals(const std::string& path) {
  // exec replaces the shell with grep, so /proc/self is grep itself. Ignored signals survive an
  // exec while handled ones return to their default, so the line shows what the runner let the
  // command inherit.
  return "exec grep '^SigIgn:' /proc/self/status > '" + path + "'";
}

// The set of signals in a SigIgn line, bit n - 1 for signal n; 0 when the
// line is missing.
unsigned long long ignored_signals(const std::string& report) {
  const std::size_t colon = report.find(':');
  if (colon == std::string::npos) return 0;
  // stoull skips the tab after the colon and reads hexadecimal: a line ending in 0000000000000004
  // gives 4, which is bit 2 and so signal 3, SIGQUIT.
  return std::stoull(report.substr(colon + 1), nullptr, 16);
}

bool ignores(unsigned long long signals, int signum) { return (signals >> (signum - 1)) & 1; }

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro, while Clang is asked through __has_feature. That query has an #if of its
// own because a preprocessor without __has_feature could not parse it.
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

}  // namespace

TEST(CommandRunners, ReturnTheShellsWaitStatus) {
  struct row {
    const char* command;
    int32_t status;
  };
  // These are raw wait statuses: an exit code sits in the second byte, so exit 3 gives 3 * 256 =
  // 768, and a fatal signal sits in the low bits. 127 is the shell's own code for a command it
  // cannot find.
  for (const row& r : {row{"exit 3", 768}, row{"exit 0", 0}, row{"kill -9 $$", SIGKILL},
                       row{"no-such-command-anywhere", 127 << 8}}) {
    EXPECT_EQ(run_system(r.command), r.status) << "system " << r.command;
    EXPECT_EQ(run_sh(r.command), r.status) << "sh " << r.command;
  }
}

TEST(CommandRunners, SystemRefusesAnEmptyCommand) {
  for (const std::string& text :
       {std::string(), std::string("     "), std::string("\0exit 3", 7)}) {
    errno = 0;
    EXPECT_EQ(system_(text.data(), text.size()), -1021);
    EXPECT_EQ(errno, 1021);
  }
}

// Unlike system_, sh_ hands blanks to the shell, which has nothing to run and exits with 0.
TEST(CommandRunners, ShRunsABlankCommand) { EXPECT_EQ(run_sh("     "), 0); }

TEST(CommandRunners, ShellAndItsArgumentZero) {
  scratch_directory scratch;
  const std::string ksh = scratch / "ksh";
  // The link leads to the same shell under another name, so only argument zero can tell whether
  // SHELL was used.
  std::filesystem::create_symlink("/bin/sh", ksh);
  {
    const shell_variable unset(nullptr);
    EXPECT_EQ(run_system("test \"$0\" = sh"), 0);
  }
  {
    const shell_variable set(ksh.c_str());
    EXPECT_EQ(run_system("test \"$0\" = ksh"), 0);
    // sh_ ignores SHELL.
    EXPECT_EQ(run_sh("test \"$0\" = sh"), 0);
  }
}

TEST(CommandRunners, AShellThatCannotRunGivesExitCode127) {
  scratch_directory scratch;
  const std::string not_executable = scratch.file("plain", "exit 0\n");
  // A path that does not exist, a plain file and a directory. The command would exit with 0 if a
  // default shell were tried instead, so 127 also shows that there is no such fallback.
  for (const std::string& shell : {scratch / "missing", not_executable, scratch.path().string()}) {
    const shell_variable set(shell.c_str());
    EXPECT_EQ(run_system("exit 0"), 127 << 8) << shell;
  }
}

TEST(CommandRunners, ShTakesTheTextUpToANul) {
  // The length covers 6 + 1 + 6 = 13 characters, both commands and the NUL between them. Status 4
  // shows that the text stopped at the NUL.
  EXPECT_EQ(sh_("exit 4\0exit 5", 13), 4 << 8);
  // Blanks reach the shell: here they end the quoted word.
  EXPECT_EQ(run_sh("test \"$(printf 'a ')\" = 'a '"), 0);
}

TEST(CommandRunners, ShLengthLimits) {
  // The limit applies to the text before a NUL. 65536 characters without one are refused and 65535
  // are accepted; once the last character is a NUL, a length of 65536 also leaves 65535 characters
  // of text and is accepted.
  std::string text(65536, ' ');
  std::memcpy(text.data(), "exit 6", 6);
  errno = 0;
  EXPECT_EQ(sh_(text.data(), text.size()), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(sh_(text.data(), 65535), 6 << 8);
  text.back() = '\0';
  EXPECT_EQ(sh_(text.data(), text.size()), 6 << 8);
  // Here the length alone causes the refusal: the text still starts with a valid command and holds
  // a NUL.
  for (const size_t length : {size_t{0}, size_t{0x80000000u}}) {
    errno = 0;
    EXPECT_EQ(sh_(text.data(), length), -1);
    EXPECT_EQ(errno, EINVAL);
  }
  errno = 0;
  EXPECT_EQ(sh_(nullptr, 4), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(CommandRunners, InterruptDuringACommandDoesNotReachTheCaller) {
  struct sigaction counting {};
  // A counting handler lets the test process survive a SIGINT that does get through, and shows
  // that it did.
  counting.sa_handler = count_interrupt;
  sigemptyset(&counting.sa_mask);
  struct sigaction before {};
  sigaction(SIGINT, &counting, &before);
  interrupts_seen = 0;
  // $PPID is this test process. The sleep keeps the command running after the signal is sent, so
  // the signal arrives while the runner is still waiting.
  EXPECT_EQ(run_system("kill -INT $PPID; sleep 0.2"), 0);
  struct sigaction after {};
  // One call puts the old action back and reads the one the runner left, which must be the
  // counting handler again.
  sigaction(SIGINT, &before, &after);
  EXPECT_EQ(interrupts_seen, 0);
  EXPECT_EQ(after.sa_handler, &count_interrupt);
}

TEST(CommandRunners, CommandStartsWithTheCallersSignalState) {
  // An ignored SIGQUIT stays ignored in the command, a default SIGINT is
  // default there, and a program the command runs has exactly the caller's
  // mask. The state is set in full, so whatever the test process inherited
  // does not matter.
  const int status = in_child([] {
    signal(SIGQUIT, SIG_IGN);
    signal(SIGINT, SIG_DFL);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_SETMASK, &usr1, nullptr);
    // SIGUSR1 is signal 10 here, so its mask bit is 1 << 9 = 0x200, and -x rejects a line with any
    // other bit set. The shell gets as far as grep only if its own SIGQUIT is ignored.
    const int mask_kept =
        run_system("kill -QUIT $$ && exec grep -qx 'SigBlk:[[:space:]]*0*200' /proc/self/status");
    // With SIGINT at its default the shell dies of the signal. Exit code 9 would mean that it was
    // ignored.
    const int interrupted = run_system("kill -INT $$; exit 9");
    _exit(mask_kept == 0 && WIFSIGNALED(interrupted) && WTERMSIG(interrupted) == SIGINT ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(CommandRunners, ThousandCommandsLeaveNothingBehind) {
  struct sigaction interrupt_before {
  }, quit_before{}, child_before{};
  sigaction(SIGINT, nullptr, &interrupt_before);
  sigaction(SIGQUIT, nullptr, &quit_before);
  sigaction(SIGCHLD, nullptr, &child_before);
  sigset_t mask_before;
  sigprocmask(SIG_SETMASK, nullptr, &mask_before);
  const int descriptors = open_descriptors();
  for (int call = 0; call < 1000; ++call) ASSERT_EQ(run_system("true"), 0);
  EXPECT_EQ(open_descriptors(), descriptors);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  struct sigaction interrupt_after {
  }, quit_after{}, child_after{};
  sigaction(SIGINT, nullptr, &interrupt_after);
  sigaction(SIGQUIT, nullptr, &quit_after);
  sigaction(SIGCHLD, nullptr, &child_after);
  EXPECT_TRUE(same_action(interrupt_before, interrupt_after));
  EXPECT_TRUE(same_action(quit_before, quit_after));
  EXPECT_TRUE(same_action(child_before, child_after));
  sigset_t mask_after;
  sigprocmask(SIG_SETMASK, nullptr, &mask_after);
  for (int signum = 1; signum < NSIG; ++signum)
    EXPECT_EQ(sigismember(&mask_before, signum), sigismember(&mask_after, signum)) << signum;
}

TEST(CommandRunners, CommandsOnSeveralThreadsPutTheSignalStateBack) {
  // A handled SIGINT must start at its default in every command and an
  // ignored SIGQUIT stay ignored, however the threads' commands overlap;
  // after the last one both are as they were.
  const interrupt_dispositions set(count_interrupt, SIG_IGN);
  scratch_directory scratch;
  constexpr int threads = 4;
  constexpr int rounds = 20;
  struct thread_result {
    int failed_commands = 0;
    int interrupt_ignored = 0;
    int quit_not_ignored = 0;
    bool mask_changed = false;
  };
  // Each thread writes only its own element, and the elements are read after the joins, so no lock
  // is needed.
  std::vector<thread_result> results(threads);
  // The barrier starts the commands of a round together so that they overlap. It expects all four
  // threads in every round, so a failed command moves on to the next round; a thread that left the
  // loop would block the others.
  std::barrier start_together(threads);
  std::vector<std::thread> runners;
  for (int t = 0; t < threads; ++t) {
    runners.emplace_back([&, t] {
      thread_result& result = results[t];
      const std::string report = scratch / ("ignored" + std::to_string(t));
      const std::string command = report_ignored_signals(report);
      sigset_t mask_before;
      pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
      // The sum of thread and round picks the runner: in round 0 threads 0 and 2 use system_ while
      // 1 and 3 use sh_, and in round 1 they swap.
      for (int round = 0; round < rounds; ++round) {
        start_together.arrive_and_wait();
        // Both runners, so that system_ and sh_ overlap as well.
        const int32_t status = (t + round) % 2 == 0 ? run_system(command) : run_sh(command);
        if (status != 0) {
          ++result.failed_commands;
          continue;
        }
        const unsigned long long ignored = ignored_signals(contents(report));
        if (ignores(ignored, SIGINT)) ++result.interrupt_ignored;
        if (!ignores(ignored, SIGQUIT)) ++result.quit_not_ignored;
      }
      sigset_t mask_after;
      pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
      for (int signum = 1; signum < NSIG; ++signum)
        if (sigismember(&mask_before, signum) != sigismember(&mask_after, signum))
          result.mask_changed = true;
    });
  }
  for (std::thread& runner : runners) runner.join();
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(results[t].failed_commands, 0) << "thread " << t;
    EXPECT_EQ(results[t].interrupt_ignored, 0) << "thread " << t;
    EXPECT_EQ(results[t].quit_not_ignored, 0) << "thread " << t;
    EXPECT_FALSE(results[t].mask_changed) << "thread " << t;
  }
  // Checked after the joins, when no command is running. While commands overlap, the process may
  // rightly have SIGINT ignored.
  EXPECT_EQ(current_handler(SIGINT), &count_interrupt);
  EXPECT_EQ(current_handler(SIGQUIT), SIG_IGN);
}

TEST(CommandRunners, AChildForkedDuringACommandHasTheSignalStateBefore) {
  // The child runs none of the parent's commands: it must not keep their
  // ignored SIGINT, and a command of its own must not hang on what the
  // parent's runner held.
  const interrupt_dispositions set(count_interrupt, SIG_DFL);
  scratch_directory scratch;
  const std::string started = scratch / "started";
  const std::string release = scratch / "release";
  ASSERT_EQ(mkfifo(started.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  int32_t held_status = -1;
  std::thread holder(
      [&] { held_status = run_sh("echo > '" + started + "'; read line < '" + release + "'"); });
  // Opened once the command writes to it: from here the command runs.
  const int started_end = open(started.c_str(), O_RDONLY);
  char byte = 0;
  while (read(started_end, &byte, 1) > 0) {
  }
  close(started_end);
  const bool ignored_meanwhile = current_handler(SIGINT) == SIG_IGN;
  const int32_t child = fork_();
  if (child == 0) {
    // A command that hangs ends the child with SIGALRM.
    signal(SIGALRM, SIG_DFL);
    alarm(60);
    if (current_handler(SIGINT) != &count_interrupt) _exit(1);
    if (system_("exit 5", 6) != 5 << 8) _exit(2);
    if (current_handler(SIGINT) != &count_interrupt) _exit(3);
    _exit(0);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  const int release_end = open(release.c_str(), O_WRONLY);
  EXPECT_EQ(write(release_end, "\n", 1), 1);
  close(release_end);
  holder.join();
  EXPECT_TRUE(ignored_meanwhile);
  ASSERT_GT(child, 0);
  EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "the child's command hung";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(held_status, 0);
  EXPECT_EQ(current_handler(SIGINT), &count_interrupt);
}

TEST(CommandRunners, AFailedAllocationIsReturnedAsAnError) {
  if (address_sanitizer)
    GTEST_SKIP() << "under AddressSanitizer the address space is mostly its shadow: a limit "
                    "stops the sanitizer's own allocations, not the routine's";
  // Each case runs in a child, so that the limit does not touch the test
  // process; the text is made before the limit, so only the routine's own
  // copy of it cannot be had.
  constexpr std::size_t text_size = std::size_t{150} << 20;
  constexpr rlim_t address_space = rlim_t{256} << 20;
  constexpr int limit_not_enforced = 77;
  struct row {
    const char* name;
    // Whether the routine reported the failure as its convention says.
    std::function<bool(const std::string&)> reports_failure;
  };
  const row rows[] = {
      {"system_",
       [](const std::string& text) {
         // Cleared first, so that ENOMEM can only come from this call.
         errno = 0;
         return system_(text.data(), text.size()) == -1 && errno == ENOMEM;
       }},
      {"getenv_",
       [](const std::string& name) {
         // A name whose copy cannot be had counts as unset.
         char value[8];
         // The buffer starts full of x, so blanks at the end show that getenv_ filled it and did
         // not merely return early.
         std::memset(value, 'x', sizeof value);
         getenv_(name.data(), value, name.size(), sizeof value);
         return std::string(value, sizeof value) == std::string(sizeof value, ' ');
       }},
  };
  for (const row& r : rows) {
    const int status = in_child([&] {
      std::string text(text_size, 'x');
      // The text begins with a valid command, so if the copy were made after all, the failure
      // would not be hidden behind a malformed command.
      std::memcpy(text.data(), "exit 0;", 7);
      const struct rlimit limit = {address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(limit_not_enforced);
      // qemu-user accepts the limit without applying it.
      if (void* const room = std::malloc(address_space)) {
        std::free(room);
        _exit(limit_not_enforced);
      }
      _exit(r.reports_failure(text) ? 0 : 1);
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == limit_not_enforced)
      GTEST_SKIP() << "an address-space limit is not enforced on this host (qemu-user "
                      "accepts one without applying it)";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.name << " " << status;
  }
}

TEST(UnitsAndProcesses, SystemCommandSeesUnitOutput) {
  scratch_directory scratch;
  const std::string path = scratch / "unit";
  ASSERT_EQ(qelrt::connect_file(20, path.c_str(), qelrt::access_mode::write,
                                qelrt::transfer_path::stream),
            0);
  ASSERT_EQ(qelrt::write_record(20, "before", 6), 0);
  // The unit is still connected, so the command finds the record only if system_ writes buffered
  // output out first. The shell's $(...) drops the trailing newline, which leaves exactly the
  // record's text.
  EXPECT_EQ(run_system("test \"$(cat '" + path + "')\" = before"), 0);
  EXPECT_EQ(qelrt::disconnect(20), 0);
}

TEST(UnitsAndProcesses, OutputBeforeForkIsWrittenOnce) {
  scratch_directory scratch;
  const std::string path = scratch / "unit";
  ASSERT_EQ(qelrt::connect_file(21, path.c_str(), qelrt::access_mode::write,
                                qelrt::transfer_path::stream),
            0);
  ASSERT_EQ(qelrt::write_record(21, "once", 4), 0);
  // Output still buffered at the fork would exist in both processes, and the child's exit_ and the
  // parent's disconnect could each write it, giving the line twice.
  const int32_t child = fork_();
  if (child == 0) {
    const int32_t code = 0;
    exit_(&code);
  }
  ASSERT_GT(child, 0);
  int32_t status = -1;
  EXPECT_EQ(wait_(&status), child);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qelrt::disconnect(21), 0);
  EXPECT_EQ(contents(path), "once\n");
}

TEST(UnitsAndProcesses, EndingTheProcessKeepsUnitOutput) {
  struct row {
    const char* name;
    void (*end)();
    bool signalled;
    int value;
  };
  const row rows[] = {
      {"exit_",
       [] {
         const int32_t code = 7;
         exit_(&code);
       },
       false, 7},
      {"abort_", [] { abort_(); }, true, SIGABRT},
  };
  for (const row& r : rows) {
    scratch_directory scratch;
    const std::string path = scratch / "unit";
    const int status = in_child([&] {
      signal(SIGABRT, SIG_DFL);
      if (qelrt::connect_file(22, path.c_str(), qelrt::access_mode::write,
                              qelrt::transfer_path::stream) != 0 ||
          qelrt::write_record(22, "kept", 4) != 0)
        _exit(99);
      r.end();
    });
    if (r.signalled) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == r.value) << r.name << " " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.value) << r.name << " " << status;
    }
    EXPECT_EQ(contents(path), "kept\n") << r.name;
  }
}

TEST(Children, ForkAndWaitPair) {
  const int32_t child = fork_();
  if (child == 0) _exit(5);
  ASSERT_GT(child, 0);
  int32_t status = -1;
  EXPECT_EQ(wait_(&status), child);
  // wait_ hands over the raw wait status, so exit code 5 appears as 5 * 256 = 1280.
  EXPECT_EQ(status, 5 << 8);
}

TEST(Children, WaitWithoutChildren) {
  // An arbitrary value that must survive: with no child to wait for, the error comes back negated
  // as the result and the status variable is left alone.
  int32_t status = 12345;
  EXPECT_EQ(wait_(&status), -ECHILD);
  EXPECT_EQ(status, 12345);
}

TEST(Signals, KillStatus) {
  struct row {
    int32_t pid;
    int32_t signum;
    int32_t status;
  };
  const int32_t self = getpid();
  // kill_ returns the error code itself, positive, or 0. Signal 0 only checks that the process
  // exists, and 0x7ffffff0 lies above the largest process number Linux gives out, so no process
  // can have it.
  for (const row& r : {row{self, 0, 0}, row{self, -1, EINVAL}, row{self, 100000, EINVAL},
                       row{0x7ffffff0, 0, ESRCH}}) {
    EXPECT_EQ(kill_(&r.pid, &r.signum), r.status) << r.pid << " " << r.signum;
  }
}

TEST(Signals, SleepReturnsTheSecondsLeft) {
  for (const int32_t itime : {0, -1, -2147483647 - 1}) EXPECT_EQ(sleep_(&itime), 0) << itime;
  // Woken early by a signal, the rest is returned, rounded up.
  const int status = in_child([] {
    signal(SIGALRM, ignore_signal);
    alarm(1);
    const int32_t itime = 100;
    const int32_t left = sleep_(&itime);
    _exit(left > 0 && left <= 100 ? 0 : 1);
  });
  EXPECT_EQ(status, 0);
}

// A sleep cut with less than a second to go still reports time left: 0 would
// say it slept it all.
TEST(Signals, CutSleepRoundsTheRestUp) {
  struct row {
    int32_t itime;
    long cut_after_us;
    int32_t left;
  };
  for (const row& r : {row{1, 300000, 1}, row{2, 300000, 2}, row{2, 1300000, 1}}) {
    const int status = in_child([&r] {
      struct sigaction action {};
      action.sa_handler = ignore_signal;  // no SA_RESTART: the sleep is cut
      sigemptyset(&action.sa_mask);
      sigaction(SIGALRM, &action, nullptr);
      const itimerval timer{{0, 0}, {r.cut_after_us / 1000000, r.cut_after_us % 1000000}};
      setitimer(ITIMER_REAL, &timer, nullptr);
      _exit(sleep_(&r.itime) == r.left ? 0 : 1);
    });
    EXPECT_EQ(status, 0) << r.itime << " cut after " << r.cut_after_us << " us";
  }
}

TEST(Signals, AlarmRunsItsProcedureWithTheSignalNumber) {
  const int status = in_child([] {
    const int32_t time = 1;
    // The result is the time left on an earlier alarm, which is 0 here because a forked child
    // starts with none pending.
    if (alarm_(&time, note_alarm) != 0) _exit(1);
    sigset_t none;
    // The empty mask lets SIGALRM in during the wait, even if the child inherited a mask that
    // blocks it.
    sigemptyset(&none);
    while (alarm_signal == 0) sigsuspend(&none);
    _exit(alarm_signal == SIGALRM ? 0 : 2);
  });
  EXPECT_EQ(status, 0);
}

TEST(Signals, AlarmOfZeroCancelsAndKeepsTheHandler) {
  const int status = in_child([] {
    signal(SIGALRM, ignore_signal);
    alarm(100);
    const int32_t time = 0;
    // A time of 0 returns what was left of the 100 seconds. The procedure is passed as well, to
    // show that it is not installed in this case.
    const int32_t left = alarm_(&time, note_alarm);
    if (left <= 0 || left > 100) _exit(1);
    // A result of 0 proves that the alarm was cancelled by the call above, since one still pending
    // would report its remaining seconds.
    if (alarm(0) != 0) _exit(2);
    struct sigaction action {};
    sigaction(SIGALRM, nullptr, &action);
    _exit(action.sa_handler == ignore_signal ? 0 : 3);
  });
  EXPECT_EQ(status, 0);
}

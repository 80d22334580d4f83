// Transfers that a signal interrupts: a timer whose handler was installed
// without SA_RESTART, so that a blocked host read or write fails with EINTR
// unless its caller makes it again, and a writer that keeps a pipe's reader
// waiting on it. The writer is a child process, so that the test process
// keeps the threads it had.
#pragma once

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

// SIGALRM every 0.3 ms, for the length of a scope.
class interrupting_timer {
 public:
  interrupting_timer() {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    action.sa_flags = 0;  // no SA_RESTART
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    const itimerval every_300_us{{0, 300}, {0, 300}};
    setitimer(ITIMER_REAL, &every_300_us, nullptr);
  }
  ~interrupting_timer() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    // Ignoring the signal drops one still pending, which the handler that
    // comes back might not take.
    signal(SIGALRM, SIG_IGN);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  interrupting_timer(const interrupting_timer&) = delete;
  interrupting_timer& operator=(const interrupting_timer&) = delete;

  // Signals taken so far, by every timer of the process.
  static long alarms() { return alarms_.load(); }

 private:
  static void on_alarm(int) { alarms_.fetch_add(1, std::memory_order_relaxed); }

  static inline std::atomic<long> alarms_{0};
  struct sigaction previous_ {};
};

// Writes bytes into the write end of a pipe a few at a time, pausing after
// each piece, from a child process that holds the only copy of the write
// end: the reader meets the end of the file once all is written.
class slow_writer {
 public:
  // ends: from pipe(); the parent keeps only ends[0].
  slow_writer(const int ends[2], const std::string& bytes) {
    child_ = fork();
    if (child_ == 0) {
      close(ends[0]);
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t piece = std::min<std::size_t>(5, bytes.size() - at);
        const ssize_t written = write(ends[1], bytes.data() + at, piece);
        if (written < 0 && errno != EINTR) _exit(1);
        if (written > 0) at += static_cast<std::size_t>(written);
        usleep(200);
      }
      _exit(0);
    }
    close(ends[1]);
  }
  slow_writer(const slow_writer&) = delete;
  slow_writer& operator=(const slow_writer&) = delete;

  // Whether the child wrote everything (waits for it).
  bool wrote_all() {
    if (child_ <= 0) return false;
    int status = 0;
    pid_t waited;
    do {
      waited = waitpid(child_, &status, 0);
    } while (waited == -1 && errno == EINTR);
    child_ = -1;
    return waited != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~slow_writer() { wrote_all(); }

 private:
  pid_t child_ = -1;
};

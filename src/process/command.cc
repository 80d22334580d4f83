#include "process/command.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "qelrt/after_fork.h"

extern char** environ;

namespace {

// SIGINT and SIGQUIT are ignored process-wide while any command runs, from
// whichever thread: the first command in saves the caller's actions and
// ignores both, the last one out puts them back. The lock is held for those
// steps only, never while a command runs.
struct ignored_interrupts {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  unsigned running = 0;
  struct sigaction interrupt {};
  struct sigaction quit {};
};

constinit ignored_interrupts interrupts;

// The commands running in the parent are not the child's: their ignoring
// ends there.
void restore_signals_in_child() {
  if (interrupts.running == 0) return;
  sigaction(SIGINT, &interrupts.interrupt, nullptr);
  sigaction(SIGQUIT, &interrupts.quit, nullptr);
  interrupts.running = 0;
}

// Asked for by every command, so the first registers the fork handlers, not
// the library's load. A fork then waits for the lock, and the child gets it
// back free.
bool fork_handlers_in_place() {
  return qelrt::after_fork::take_part(qelrt::after_fork::participant::commands, &interrupts.lock,
                                      restore_signals_in_child);
}

// When the library is unloaded.
[[gnu::destructor]] void leave_forks() {
  qelrt::after_fork::leave(qelrt::after_fork::participant::commands);
}

// The caller's signal state, changed for the command and put back however
// the command ends.
class command_signals {
 public:
  command_signals() {
    pthread_mutex_lock(&interrupts.lock);
    if (interrupts.running++ == 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGINT, &ignore, &interrupts.interrupt);
      sigaction(SIGQUIT, &ignore, &interrupts.quit);
    }
    // What the caller had before the first command, not another command's
    // SIG_IGN.
    interrupt_ignored_ = interrupts.interrupt.sa_handler == SIG_IGN;
    quit_ignored_ = interrupts.quit.sa_handler == SIG_IGN;
    pthread_mutex_unlock(&interrupts.lock);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &mask_);
  }
  ~command_signals() {
    pthread_mutex_lock(&interrupts.lock);
    if (--interrupts.running == 0) {
      sigaction(SIGINT, &interrupts.interrupt, nullptr);
      sigaction(SIGQUIT, &interrupts.quit, nullptr);
    }
    pthread_mutex_unlock(&interrupts.lock);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  command_signals(const command_signals&) = delete;
  command_signals& operator=(const command_signals&) = delete;

  // Spawn attributes that start the child as the caller was: a signal that
  // was not ignored is back at its default (exec would reset a handler to
  // that anyway), and the mask is the saved one.
  bool describe(posix_spawnattr_t& attributes) const {
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!interrupt_ignored_) sigaddset(&defaults, SIGINT);
    if (!quit_ignored_) sigaddset(&defaults, SIGQUIT);
    return posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
           posix_spawnattr_setsigmask(&attributes, &mask_) == 0 &&
           posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) ==
               0;
  }

 private:
  bool interrupt_ignored_ = false;
  bool quit_ignored_ = false;
  sigset_t mask_{};
};

// Whether a spawn failed for want of a process rather than because the
// shell could not be executed.
bool no_process(int error) { return error == EAGAIN || error == ENOMEM || error == ENOSYS; }

// What a shell that cannot be executed leaves: exit status 127.
constexpr int shell_not_run = 127 << 8;

}  // namespace

int run_command(const char* shell, const char* shell_name, const char* command) {
  // Without the fork handlers a child forked at the wrong moment could hang
  // in its first command; their registration wants a few bytes, once.
  if (!fork_handlers_in_place()) {
    errno = ENOMEM;
    return -1;
  }
  const command_signals signals;
  posix_spawnattr_t attributes;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) {
    errno = error;
    return -1;
  }
  if (!signals.describe(attributes)) {
    posix_spawnattr_destroy(&attributes);
    errno = EINVAL;
    return -1;
  }
  char* const argv[] = {const_cast<char*>(shell_name), const_cast<char*>("-c"),
                        const_cast<char*>(command), nullptr};
  pid_t child = 0;
  const int error = posix_spawn(&child, shell, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    if (no_process(error)) {
      errno = error;
      return -1;
    }
    return shell_not_run;
  }
  // Wait for this child only: another child of the program keeps its status
  // for the program's own wait.
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return -1;
  }
  return status;
}

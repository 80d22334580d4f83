#include "process/command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {

// The caller's signal state, changed for the command and put back however
// the command ends.
class command_signals {
 public:
  command_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &mask_);
  }
  ~command_signals() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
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
    if (interrupt_.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (quit_.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    return posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
           posix_spawnattr_setsigmask(&attributes, &mask_) == 0 &&
           posix_spawnattr_setflags(&attributes,
                                    POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
  sigset_t mask_{};
};

// Whether a spawn failed for want of a process rather than because the
// shell could not be executed.
bool no_process(int error) { return error == EAGAIN || error == ENOMEM || error == ENOSYS; }

// What a shell that cannot be executed leaves: exit status 127.
constexpr int shell_not_run = 127 << 8;

}  // namespace

int run_command(const char* shell, const char* shell_name, const char* command) {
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

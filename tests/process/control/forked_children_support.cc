// What forked_children.f90 needs of C: a second thread, flags between the
// threads, and a wait for a child that gives up on it.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t parent = 0;
pthread_t busy_thread;
std::atomic<bool> stop_asked{false};
std::atomic<bool> entered{false};
std::atomic<bool> released{false};

void* run_body(void* body) {
  reinterpret_cast<void (*)()>(body)();
  return nullptr;
}

void pause_a_millisecond() {
  const timespec millisecond{0, 1'000'000};
  nanosleep(&millisecond, nullptr);
}

}  // namespace

// The children create helper threads, which ThreadSanitizer refuses after
// a fork with threads unless told otherwise.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_options() {
  return "die_after_fork=0";
}

// Nor leak checks in the children: at exit the runtime's unit that a
// helper of the library waits for is left to that helper, which
// LeakSanitizer cannot stop and look into.
extern "C" [[gnu::visibility("default")]] int __lsan_is_turned_off() {
  return parent != 0 && getpid() != parent;
}

extern "C" std::int32_t qel_test_start_thread(void (*body)()) {
  parent = getpid();
  return pthread_create(&busy_thread, nullptr, run_body, reinterpret_cast<void*>(body));
}

extern "C" void qel_test_join_thread() { pthread_join(busy_thread, nullptr); }

// Runs body on a thread of its own, to its end.
extern "C" std::int32_t qel_test_run_on_new_thread(void (*body)()) {
  pthread_t thread;
  const int status = pthread_create(&thread, nullptr, run_body, reinterpret_cast<void*>(body));
  if (status == 0) pthread_join(thread, nullptr);
  return status;
}

extern "C" void qel_test_ask_stop() { stop_asked.store(true); }
extern "C" bool qel_test_stop_asked() { return stop_asked.load(); }

// The thread that holds a unit says it is inside its statement, and stays
// there until released.
extern "C" void qel_test_enter_and_wait() {
  entered.store(true);
  while (!released.load()) pause_a_millisecond();
}
extern "C" void qel_test_wait_entered() {
  while (!entered.load()) pause_a_millisecond();
}
extern "C" void qel_test_release() { released.store(true); }

// The wait status of each child, or -1 for one that has not ended within
// seconds of the call (it is killed then).
extern "C" void qel_test_end_within(const std::int32_t* children, std::int32_t count,
                                    std::int32_t seconds, std::int32_t* statuses) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::int32_t left = count;
  for (std::int32_t index = 0; index < count; ++index) statuses[index] = -1;
  while (left > 0) {
    for (std::int32_t index = 0; index < count; ++index) {
      int status = 0;
      if (statuses[index] == -1 && waitpid(children[index], &status, WNOHANG) == children[index]) {
        statuses[index] = status;
        --left;
      }
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= seconds) break;
    pause_a_millisecond();
  }
  for (std::int32_t index = 0; index < count; ++index) {
    if (statuses[index] != -1) continue;
    kill(children[index], SIGKILL);
    waitpid(children[index], nullptr, 0);
  }
}

// Whether /proc/self/stat counts the two threads the program has (an
// emulator may say 0).
extern "C" bool qel_test_threads_counted() {
  char text[1024] = {};
  std::FILE* const stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return false;
  const std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[length] = '\0';
  const char* field = std::strrchr(text, ')');
  for (int number = 3; field != nullptr && number <= 20; ++number)
    field = std::strchr(field + 1, ' ');
  return field != nullptr && std::strtol(field + 1, nullptr, 10) == 2;
}

// The program's own fork, which the library does not see.
extern "C" std::int32_t qel_test_program_fork() { return fork(); }

// gfortran's handler would print a backtrace first.
extern "C" void qel_test_default_abort() { signal(SIGABRT, SIG_DFL); }

extern "C" std::int32_t qel_test_aborted(std::int32_t status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}
extern "C" std::int32_t qel_test_exited(std::int32_t status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The lookup and release of an uncontended unit, and the character routines'
// work inside their buffers, take no allocation and no system call: in a
// process with one thread (the runtime's inline lookup) and in one with
// several (its locks).
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "unit_fixtures.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_COUNTS_ALLOCATIONS 0
#else
#define QEL_COUNTS_ALLOCATIONS 1
// The C library's allocator under names of its own, so that the program can
// take the place of malloc and count.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {
std::atomic<long> allocations{0};
}

extern "C" __attribute__((visibility("default"))) void* malloc(size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
extern "C" __attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
extern "C" __attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
  ++allocations;
  return __libc_realloc(block, size);
}
#endif

namespace {

using namespace unit_test;

const auto* const threaded_process = ::testing::AddGlobalTestEnvironment(new ThreadedProcess);

constexpr std::int32_t descriptor_unit = 41;
constexpr std::int32_t stream_unit = 42;
constexpr int rounds = 1000;

class UncontendedHold : public UnitTest {
 protected:
  void SetUp() override {
    write_file(file("in"), std::string(64, 'r'));
    ASSERT_EQ(qelrt::connect_file(descriptor_unit, file("in").c_str(), access_mode::read,
                                  transfer_path::descriptor, 4096),
              0);
    ASSERT_EQ(qelrt::connect_file(stream_unit, file("out").c_str(), access_mode::write,
                                  transfer_path::stream, 4096),
              0);
    // The first read makes the unit's buffer; the first write the stream's.
    char ch = 0;
    ASSERT_EQ(get(descriptor_unit, ch), 0);
    ASSERT_EQ(put(stream_unit, 'w'), 0);
  }
  void TearDown() override {
    qelrt::disconnect(descriptor_unit);
    qelrt::disconnect(stream_unit);
  }

  // Lookups and releases through the runtime's operations and through the
  // routines, which stay inside the buffers they filled (ftell_ also asks
  // the host for the position: a system call, but no allocation).
  static bool hold_and_release() {
    for (int i = 0; i < rounds; ++i) {
      for (std::int64_t number : {descriptor_unit, stream_unit}) {
        unit_record* record = nullptr;
        if (__f90_get_numbered_unit_r(&record, number) != 0) return false;
        __f90_release_unit(record);
      }
      char ch = 0;
      if (i < 60 && get(descriptor_unit, ch) != 0) return false;
      if (put(stream_unit, 'w') != 0) return false;
      if (tell(descriptor_unit) < 0) return false;
    }
    return true;
  }
};

TEST_F(UncontendedHold, TakesNoAllocation) {
#if QEL_COUNTS_ALLOCATIONS
  const long before = allocations;
  EXPECT_TRUE(hold_and_release());
  EXPECT_EQ(allocations, before);
#else
  GTEST_SKIP() << "the sanitizer owns malloc";
#endif
}

// In strict seccomp mode any system call but read, write and exit kills the
// process.
TEST_F(UncontendedHold, TakesNoSystemCall) {
#if defined(__SANITIZE_THREAD__)
  if (std::getenv("QEL_TEST_THREADED") == nullptr)
    GTEST_SKIP() << "ThreadSanitizer gives the child of a one-thread process a thread of its "
                    "own that it cannot be told to stop: strict mode does not cover that "
                    "thread, and it keeps the child from ending";
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (std::getenv("QEL_TEST_THREADED") != nullptr) std::thread([] {}).join();
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer gives the child a thread of its own, which the strict
    // mode below does not cover and which would keep the process alive after
    // this thread's exit: told of a sandbox, the sanitizer stops it.
    __sanitizer_sandbox_on_notify(nullptr);
#endif
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) _exit(errno == EINVAL ? 3 : 2);
    bool held = true;
    for (int i = 0; i < rounds && held; ++i) {
      for (std::int64_t number : {descriptor_unit, stream_unit}) {
        unit_record* record = nullptr;
        if (__f90_get_numbered_unit_r(&record, number) != 0) held = false;
        if (held) __f90_release_unit(record);
      }
      char ch = 0;
      if (i < 60 && get(descriptor_unit, ch) != 0) held = false;
      if (i < 60 && put(stream_unit, 'w') != 0) held = false;
    }
    syscall(SYS_exit, held ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
    GTEST_SKIP() << "strict seccomp mode is not available here";
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status)
                                 << ": a system call was made";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// The fork handlers live in the runtime, which may stay loaded after the
// library is unloaded: a fork then touches no lock or hook of the library.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <qelrt/connect.h>

#include <cstddef>
#include <cstdint>

TEST(UnloadedLibrary, LeavesForksToTheRuntime) {
  const pid_t process = fork();
  if (process == 0) {
    // The runtime is the program's own, so it outlives the library.
    if (qelrt::disconnect(70) == 0) _exit(1);
    void* library = dlopen(QEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) _exit(2);
    using system_routine = std::int32_t (*)(const char*, std::size_t);
    const auto system = reinterpret_cast<system_routine>(dlsym(library, "system_"));
    // Its first command and flush point give the library its part in forks.
    if (system == nullptr || system("exit 0", 6) != 0) _exit(3);
    dlclose(library);
    if (dlopen(QEL_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr) _exit(77);
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    _exit(child > 0 && waitpid(child, &status, 0) == child && status == 0 ? 0 : 4);
  }
  ASSERT_GT(process, 0);
  int status = 0;
  ASSERT_EQ(waitpid(process, &status, 0), process);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "the library stays loaded after dlclose here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// QERF and QERFC while libquadmath cannot be opened (the library opens it at
// their first call): a NaN with errno ELIBACC, and a later call that can
// open it gets its values. The test program's own dlopen, which libqel
// calls, refuses libquadmath on demand.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "libqel.h"

namespace {

std::atomic<bool> refuse_quadmath{false};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  if (refuse_quadmath && file != nullptr && std::strstr(file, "libquadmath") != nullptr)
    return nullptr;
  using open_function = void* (*)(const char*, int);
  static const auto next = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, "dlopen"));
  return next(file, mode);
}

TEST(QuadrupleErrorFunction, WithoutLibquadmathIsNaNWithELIBACCUntilItOpens) {
  const qel_real16 half = 0.5;
  refuse_quadmath = true;
  for (auto routine : {qerf_, qerfc_}) {
    errno = 0;
    const qel_real16 value = routine(&half);
    EXPECT_TRUE(value != value);
    EXPECT_EQ(errno, ELIBACC);
  }
  refuse_quadmath = false;
  errno = 0;
  const qel_real16 sum = qerf_(&half) + qerfc_(&half);
  EXPECT_TRUE(sum > 0.999 && sum < 1.001);
  EXPECT_EQ(errno, 0);
}

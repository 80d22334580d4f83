// frame/flang_runtime.h in a process without flang's runtime (this C++
// program): its weak references stay null and nothing is touched.
#include <cerrno>

#include <gtest/gtest.h>

#include "frame/flang_runtime.h"

TEST(FlangRuntime, NothingIsFoundWhereTheProcessHasNoFlangRuntime) {
  EXPECT_FALSE(flang_program());
  errno = EDOM;
  for (const std::int32_t unit : {0, 5, 6, 12, -2})
    EXPECT_FALSE(flush_flang_unit(unit)) << "unit " << unit;
  flush_flang_units();
  EXPECT_FALSE(flang_unit_connection(6).open);
  EXPECT_EQ(errno, EDOM);
}

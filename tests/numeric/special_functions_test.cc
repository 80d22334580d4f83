#include <cmath>

#include <gtest/gtest.h>

#include "libqel.h"

namespace {

// Arguments within [-1, 1]: beyond that, glibc's IBM long double erfcl on
// 32-bit PowerPC uses an FPSCR instruction that qemu-ppc 7.2 does not know.
constexpr int largest_quarter = 4;

qel_real16 magnitude(qel_real16 x) { return x < 0 ? -x : x; }

TEST(QuadrupleErrorFunction, IsExactAtZeroAndOdd) {
  const qel_real16 zero = 0;
  EXPECT_TRUE(qerf_(&zero) == 0);
  EXPECT_TRUE(qerfc_(&zero) == 1);
  for (int quarter = 1; quarter <= largest_quarter; ++quarter) {
    const qel_real16 x = static_cast<qel_real16>(quarter) / 4;
    const qel_real16 minus_x = -x;
    EXPECT_TRUE(magnitude(qerf_(&minus_x) + qerf_(&x)) < 1e-31) << quarter;
  }
}

TEST(QuadrupleErrorFunction, CarriesMoreThanDoublePrecision) {
  for (int quarter = -largest_quarter; quarter <= largest_quarter; ++quarter) {
    const qel_real16 x = static_cast<qel_real16>(quarter) / 4;
    const qel_real16 erf_x = qerf_(&x);
    const qel_real16 erfc_x = qerfc_(&x);
    // erf + erfc = 1 to the format's precision (both formats keep over 100
    // bits), far below what double precision could give.
    EXPECT_TRUE(magnitude(erf_x + erfc_x - 1) < 1e-29) << quarter;
    const double in_double = std::erf(static_cast<double>(quarter) / 4);
    EXPECT_TRUE(magnitude(erf_x - in_double) < 1e-15) << quarter;
  }
  const qel_real16 half = 0.5;
  EXPECT_FALSE(qerf_(&half) == static_cast<qel_real16>(std::erf(0.5)))
      << "computed in double precision";
}

}  // namespace

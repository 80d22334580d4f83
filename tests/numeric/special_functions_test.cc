#include <math.h>

#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "host.h"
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

// The same value, bit for bit: zeros keep their sign, NaN matches NaN.
template <typename Real>
::testing::AssertionResult same_value(Real actual, Real expected) {
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  if (actual == expected && std::signbit(actual) == std::signbit(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " where " << expected << " was expected";
}

// qemu-ppc 7.2 stops glibc's 32-bit PowerPC Bessel functions of order n with
// an FPSCR instruction it does not know: there only the values that never
// reach the C library are checked.
constexpr bool bessel_limited = pointers_are_32_bits && big_endian;

struct BesselCase {
  int32_t n;
  double x;
  double j, y;  // J_n(x), Y_n(x)
};

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Orders at the integer limits, where the C library negates INT_MIN or takes
// seconds, beside ordinary ones: J_{-n} = (-1)^n J_n and Y_{-n} = (-1)^n Y_n.
TEST(BesselFunctions, OrdersOfEveryIntegerHaveTheirValue) {
  const double j2 = 0.11490348493190048, y2 = -1.6506826068162546;  // order 2 at 1
  const double j3 = 0.12894324947440205, y3 = -1.1277837768404277;  // order 3 at 2
  for (const BesselCase& c : {
           BesselCase{INT_MIN, 1.0, 0.0, -infinity},
           BesselCase{INT_MIN, 0.0, 0.0, -infinity},
           BesselCase{INT_MIN, 1e-300, 0.0, -infinity},
           BesselCase{INT_MIN, -1.0, 0.0, nan},
           BesselCase{INT_MIN + 1, 1.0, -0.0, infinity},
           BesselCase{INT_MIN + 1, 0.0, -0.0, infinity},
           BesselCase{INT_MAX, 1.0, 0.0, -infinity},
           BesselCase{INT_MAX, 1e6, 0.0, -infinity},
           BesselCase{INT_MIN, 2e9, 0.0, -infinity},
           BesselCase{INT_MAX, -2.147e9, -0.0, nan},
           BesselCase{INT_MAX, -1.0, -0.0, nan},
           BesselCase{-2, 1.0, j2, y2},
           BesselCase{2, 1.0, j2, y2},
           BesselCase{-3, 2.0, -j3, -y3},
           BesselCase{3, 2.0, j3, y3},
       }) {
    SCOPED_TRACE(::testing::Message() << "order " << c.n << " at " << c.x);
    const float xf = static_cast<float>(c.x);
    if (std::isfinite(c.j) && c.j != 0) {
      if (bessel_limited) continue;
      EXPECT_NEAR(dbesjn_(&c.n, &c.x), c.j, 1e-15);
      EXPECT_NEAR(dbesyn_(&c.n, &c.x), c.y, 1e-14);
      EXPECT_NEAR(besjn_(&c.n, &xf), c.j, 1e-6);
      EXPECT_NEAR(besyn_(&c.n, &xf), c.y, 1e-5);
      continue;
    }
    EXPECT_TRUE(same_value(dbesjn_(&c.n, &c.x), c.j));
    EXPECT_TRUE(same_value(dbesyn_(&c.n, &c.x), c.y));
    if (xf != 0 || c.x == 0) {
      EXPECT_TRUE(same_value(besjn_(&c.n, &xf), static_cast<float>(c.j)));
      EXPECT_TRUE(same_value(besyn_(&c.n, &xf), static_cast<float>(c.y)));
    }
  }
}

// Just beyond the orders handed on as they are, the values are the C
// library's, bit for bit, whether its limit is taken or it is asked: also
// just below the order, where the values come into range.
TEST(BesselFunctions, LargeOrdersKeepTheCLibrarysValues) {
  if (bessel_limited) GTEST_SKIP() << "the emulator cannot run the C library's jn and yn";
  for (const int32_t n : {2049, -2049, 2050, -2050, 3001, -3001, 10000, -10000}) {
    const double m = std::abs(n);
    for (const double x : {0.0, -0.0, 1e-5, -1e-5, 1.0, -1.0, 512.0, -512.0, 700.0, 2500.0, -2500.0,
                           30000.0, 0.8 * m, 0.9 * m, -0.9 * m, 0.95 * m, 0.99 * m, m - 1.5, m}) {
      SCOPED_TRACE(::testing::Message() << "order " << n << " at " << x);
      const float xf = static_cast<float>(x);
      EXPECT_TRUE(same_value(dbesjn_(&n, &x), jn(n, x)));
      EXPECT_TRUE(same_value(dbesyn_(&n, &x), yn(n, x)));
      EXPECT_TRUE(same_value(besjn_(&n, &xf), jnf(n, xf)));
      EXPECT_TRUE(same_value(besyn_(&n, &xf), ynf(n, xf)));
    }
  }
}

}  // namespace

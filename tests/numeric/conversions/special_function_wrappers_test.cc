#include <math.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "host.h"
#include "libqel.h"

namespace {

// qemu-ppc 7.2 stops glibc's 32-bit PowerPC Bessel functions with an FPSCR
// instruction it does not know: those of order n always, those of order 0
// and 1 at many arguments from about 0.8 on (y0f at 0.8357 already). There
// the tests keep to what the emulator runs.
constexpr bool bessel_limited = pointers_are_32_bits && big_endian;
constexpr float bessel_end = bessel_limited ? 0.8f : 12.0f;

// Arguments from 0 to below end (past the first zeros of every function).
std::vector<float> sample_points(float end, float step = 0.0137f) {
  std::vector<float> points;
  for (float x = 0.0f; x < end; x += step) points.push_back(x);
  return points;
}

// The first sample where the two functions give different results.
std::optional<float> first_difference(const std::function<float(float)>& one,
                                      const std::function<float(float)>& other, float end) {
  // Finer than the other tests' samples: the two can agree for long runs.
  for (const float x : sample_points(end, 0.0001f))
    if (std::bit_cast<std::uint32_t>(one(x)) != std::bit_cast<std::uint32_t>(other(x))) return x;
  return std::nullopt;
}

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A single-precision routine beside the host's functions of both
// precisions; the error functions round the double result, the Bessel
// functions stay in single precision.
struct SingleCase {
  const char* name;
  std::function<float(float)> routine;
  std::function<float(float)> in_single;
  std::function<double(double)> in_double;
  bool rounds_double;
  bool of_order_n;
};

float end_of(const auto& c) { return c.rounds_double ? 12.0f : bessel_end; }
bool runs_here(const auto& c) { return !(bessel_limited && c.of_order_n); }

const std::int32_t order_two = 2;

std::vector<SingleCase> single_cases() {
  return {
      {"besj0", [](float x) { return besj0_(&x); }, j0f, [](double x) { return j0(x); }, false,
       false},
      {"besj1", [](float x) { return besj1_(&x); }, j1f, [](double x) { return j1(x); }, false,
       false},
      {"besjn", [](float x) { return besjn_(&order_two, &x); }, [](float x) { return jnf(2, x); },
       [](double x) { return jn(2, x); }, false, true},
      {"besy0", [](float x) { return besy0_(&x); }, y0f, [](double x) { return y0(x); }, false,
       false},
      {"besy1", [](float x) { return besy1_(&x); }, y1f, [](double x) { return y1(x); }, false,
       false},
      {"besyn", [](float x) { return besyn_(&order_two, &x); }, [](float x) { return ynf(2, x); },
       [](double x) { return yn(2, x); }, false, true},
      {"erf", [](float x) { return erf_(&x); }, erff, [](double x) { return erf(x); }, true, false},
      {"erfc", [](float x) { return erfc_(&x); }, erfcf, [](double x) { return erfc(x); }, true,
       false},
  };
}

std::function<float(float)> rounded(const SingleCase& c) {
  return [&c](float x) { return static_cast<float>(c.in_double(x)); };
}

TEST(SinglePrecisionWrappers, GiveTheHostResultOfTheirPrecision) {
  for (const auto& c : single_cases()) {
    if (!runs_here(c)) continue;
    const auto expected = c.rounds_double ? rounded(c) : c.in_single;
    for (const float x : sample_points(end_of(c)))
      EXPECT_TRUE(same_bits(c.routine(x), expected(x))) << c.name << " at " << x;
  }
  const float half = 0.5f;
  EXPECT_EQ(erf_(&half), static_cast<float>(erf(0.5)));
}

// Where the single-precision host function and the rounded double one part,
// the routine is on the side its precision says.
TEST(SinglePrecisionWrappers, KeepToTheirPathWhereThePrecisionsDiffer) {
  for (const auto& c : single_cases()) {
    if (!runs_here(c)) continue;
    const std::optional<float> x = first_difference(c.in_single, rounded(c), end_of(c));
    ASSERT_TRUE(x) << c.name << ": no sample tells the precisions apart";
    const auto expected = c.rounds_double ? rounded(c) : c.in_single;
    EXPECT_TRUE(same_bits(c.routine(*x), expected(*x))) << c.name << " at " << *x;
  }
}

TEST(DoubleBesselFunctions, AreTheHostDoubleFunctions) {
  const std::int32_t orders[] = {0, 1, 2, 5};
  for (float sample : sample_points(bessel_end)) {
    const double x = sample;
    EXPECT_TRUE(same_bits(dbesj0_(&x), j0(x))) << x;
    EXPECT_TRUE(same_bits(dbesj1_(&x), j1(x))) << x;
    EXPECT_TRUE(same_bits(dbesy0_(&x), y0(x))) << x;
    EXPECT_TRUE(same_bits(dbesy1_(&x), y1(x))) << x;
    for (const std::int32_t n : orders) {
      if (bessel_limited) break;
      EXPECT_TRUE(same_bits(dbesjn_(&n, &x), jn(n, x))) << n << ", " << x;
      EXPECT_TRUE(same_bits(dbesyn_(&n, &x), yn(n, x))) << n << ", " << x;
    }
  }
}

TEST(DoubleErrorFunctions, AreTheHostDoubleFunctions) {
  for (float sample : sample_points(12.0f)) {
    const double x = sample;
    EXPECT_TRUE(same_bits(derf_(&x), erf(x))) << x;
    EXPECT_TRUE(same_bits(derfc_(&x), erfc(x))) << x;
  }
}

TEST(SpecialFunctions, HaveTheirValuesAtZero) {
  const float zero = 0.0f;
  const double zero_double = 0.0;
  const std::int32_t order_three = 3;
  EXPECT_EQ(besj0_(&zero), 1.0f);
  EXPECT_EQ(besj1_(&zero), 0.0f);
  EXPECT_EQ(besy0_(&zero), -INFINITY);
  EXPECT_EQ(besy1_(&zero), -INFINITY);
  EXPECT_EQ(besyn_(&order_three, &zero), -INFINITY);
  EXPECT_EQ(dbesj0_(&zero_double), 1.0);
  EXPECT_EQ(dbesj1_(&zero_double), 0.0);
  EXPECT_EQ(dbesy0_(&zero_double), -INFINITY);
  EXPECT_EQ(erf_(&zero), 0.0f);
  EXPECT_EQ(erfc_(&zero), 1.0f);
  EXPECT_EQ(derf_(&zero_double), 0.0);
  EXPECT_EQ(derfc_(&zero_double), 1.0);
  if (bessel_limited) return;
  EXPECT_EQ(besjn_(&order_three, &zero), 0.0f);
  EXPECT_EQ(dbesjn_(&order_three, &zero_double), 0.0);
}

}  // namespace

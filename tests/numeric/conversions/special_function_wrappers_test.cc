#include <math.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "libqel.h"

namespace {

// Arguments from near 0 to past the first zeros of every function.
std::vector<float> sample_points() {
  std::vector<float> points;
  for (float x = 0.0f; x < 12.0f; x += 0.0137f) points.push_back(x);
  return points;
}

// The first sample where the two functions give different results.
std::optional<float> first_difference(const std::function<float(float)>& one,
                                      const std::function<float(float)>& other) {
  for (const float x : sample_points())
    if (std::bit_cast<std::uint32_t>(one(x)) != std::bit_cast<std::uint32_t>(other(x)))
      return x;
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
};

const std::int32_t order_two = 2;

std::vector<SingleCase> single_cases() {
  return {
      {"besj0", [](float x) { return besj0_(&x); }, j0f, [](double x) { return j0(x); }, false},
      {"besj1", [](float x) { return besj1_(&x); }, j1f, [](double x) { return j1(x); }, false},
      {"besjn", [](float x) { return besjn_(&order_two, &x); },
       [](float x) { return jnf(2, x); }, [](double x) { return jn(2, x); }, false},
      {"besy0", [](float x) { return besy0_(&x); }, y0f, [](double x) { return y0(x); }, false},
      {"besy1", [](float x) { return besy1_(&x); }, y1f, [](double x) { return y1(x); }, false},
      {"besyn", [](float x) { return besyn_(&order_two, &x); },
       [](float x) { return ynf(2, x); }, [](double x) { return yn(2, x); }, false},
      {"erf", [](float x) { return erf_(&x); }, erff, [](double x) { return erf(x); }, true},
      {"erfc", [](float x) { return erfc_(&x); }, erfcf, [](double x) { return erfc(x); }, true},
  };
}

std::function<float(float)> rounded(const SingleCase& c) {
  return [&c](float x) { return static_cast<float>(c.in_double(x)); };
}

TEST(SinglePrecisionWrappers, GiveTheHostResultOfTheirPrecision) {
  for (const auto& c : single_cases()) {
    const auto expected = c.rounds_double ? rounded(c) : c.in_single;
    for (const float x : sample_points())
      EXPECT_TRUE(same_bits(c.routine(x), expected(x))) << c.name << " at " << x;
  }
  const float half = 0.5f;
  EXPECT_EQ(erf_(&half), static_cast<float>(erf(0.5)));
}

// Where the single-precision host function and the rounded double one part,
// the routine is on the side its precision says.
TEST(SinglePrecisionWrappers, KeepToTheirPathWhereThePrecisionsDiffer) {
  for (const auto& c : single_cases()) {
    const std::optional<float> x = first_difference(c.in_single, rounded(c));
    ASSERT_TRUE(x) << c.name << ": no sample tells the precisions apart";
    const auto expected = c.rounds_double ? rounded(c) : c.in_single;
    EXPECT_TRUE(same_bits(c.routine(*x), expected(*x))) << c.name << " at " << *x;
  }
}

TEST(DoubleSpecialFunctions, AreTheHostDoubleFunctions) {
  const std::int32_t orders[] = {0, 1, 2, 5};
  for (float sample : sample_points()) {
    const double x = sample;
    EXPECT_TRUE(same_bits(dbesj0_(&x), j0(x))) << x;
    EXPECT_TRUE(same_bits(dbesj1_(&x), j1(x))) << x;
    EXPECT_TRUE(same_bits(dbesy0_(&x), y0(x))) << x;
    EXPECT_TRUE(same_bits(dbesy1_(&x), y1(x))) << x;
    EXPECT_TRUE(same_bits(derf_(&x), erf(x))) << x;
    EXPECT_TRUE(same_bits(derfc_(&x), erfc(x))) << x;
    for (const std::int32_t n : orders) {
      EXPECT_TRUE(same_bits(dbesjn_(&n, &x), jn(n, x))) << n << ", " << x;
      EXPECT_TRUE(same_bits(dbesyn_(&n, &x), yn(n, x))) << n << ", " << x;
    }
  }
}

TEST(SpecialFunctions, HaveTheirValuesAtZero) {
  const float zero = 0.0f;
  const double zero_double = 0.0;
  const std::int32_t order_three = 3;
  EXPECT_EQ(besj0_(&zero), 1.0f);
  EXPECT_EQ(besj1_(&zero), 0.0f);
  EXPECT_EQ(besjn_(&order_three, &zero), 0.0f);
  EXPECT_EQ(besy0_(&zero), -INFINITY);
  EXPECT_EQ(besy1_(&zero), -INFINITY);
  EXPECT_EQ(besyn_(&order_three, &zero), -INFINITY);
  EXPECT_EQ(dbesj0_(&zero_double), 1.0);
  EXPECT_EQ(dbesj1_(&zero_double), 0.0);
  EXPECT_EQ(dbesjn_(&order_three, &zero_double), 0.0);
  EXPECT_EQ(dbesy0_(&zero_double), -INFINITY);
  EXPECT_EQ(erf_(&zero), 0.0f);
  EXPECT_EQ(erfc_(&zero), 1.0f);
  EXPECT_EQ(derf_(&zero_double), 0.0);
  EXPECT_EQ(derfc_(&zero_double), 1.0);
}

}  // namespace

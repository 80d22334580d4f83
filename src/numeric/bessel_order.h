// Bessel functions of integer order through the C library's jn and yn, with
// the orders it cannot take: it negates a negative order (INT_MIN overflows)
// and spends time in proportion to the order, seconds near 2^31, even where
// the value is plainly 0 or an infinity.
#pragma once

#include <math.h>

#include <cstdint>
#include <limits>

// Orders up to this go to the C library as they are: a few microseconds.
inline constexpr std::int64_t ordinary_bessel_order = 2048;

// ln of a bound of J_v(x) for 0 <= x <= v: with z = x / v and
// s = sqrt(1 - z^2), J_v(v z) <= z^v e^(v s) / (1 + s)^v. It falls off
// like e^(-v s^3 / 3) below x = v, so it reaches below any double well
// before the oscillating values begin.
inline double log_bessel_bound(double v, double x) {
  const double z = x / v;
  const double s = sqrt((1 - z) * (1 + z));
  return v * (log(z) + s - log1p(s));
}

// Whether J_m(|x|) is below the smallest subnormal Real and Y_m(|x|) beyond
// the largest finite one, a factor e to spare for the rounding of the test.
// Y needs no bound of its own: the Wronskian
// J_m Y_{m-1} - J_{m-1} Y_m = 2 / (pi x) with J > 0 > Y below the order
// gives |Y_m(x)| >= 2 / (pi x J_{m-1}(x)).
template <typename Real>
bool bessel_beyond_range(std::int64_t m, double x) {
  const double ax = fabs(x);
  if (!(ax < static_cast<double>(m - 1))) return false;
  const double smallest = log(static_cast<double>(std::numeric_limits<Real>::denorm_min()));
  const double largest = log(static_cast<double>(std::numeric_limits<Real>::max()));
  const double below = log_bessel_bound(static_cast<double>(m - 1), ax);
  return log_bessel_bound(static_cast<double>(m), ax) < smallest - 1 &&
         log(2 / (M_PI * ax)) - below > largest + 1;
}

// The value of order n at x: the C library's, except where the order m = |n|
// is beyond the ordinary ones and the value out of Real's range:
// limit(n, x) gives it. Order 2^31 (-INT_MIN, even, so its sign
// rule changes nothing) comes from the orders below it,
// C_{k+1} = 2k/x C_k - C_{k-1}.
template <typename Real, typename Limit>
Real bessel_of_order(Real (*bessel)(int, Real), Limit limit, std::int32_t n, Real x) {
  const std::int64_t m = n < 0 ? -std::int64_t{n} : n;
  if (m <= ordinary_bessel_order) return bessel(n, x);
  if (bessel_beyond_range<Real>(m, x)) return limit(n, x);
  constexpr int k = std::numeric_limits<std::int32_t>::max();
  if (m > k) return static_cast<Real>(2.0 * k) / x * bessel(k, x) - bessel(k - 1, x);
  return bessel(n, x);
}

// J_{-m} = (-1)^m J_m and Y_{-m} = (-1)^m Y_m.
inline bool bessel_sign_turns(std::int32_t n) { return n < 0 && n % 2 != 0; }

// J_n(x) of any order; an underflow keeps the sign of the value, as the C
// library gives it: J_m(-x) = (-1)^m J_m(x).
template <typename Real>
Real bessel_first_kind(Real (*bessel)(int, Real), std::int32_t n, Real x) {
  const auto limit = [](std::int32_t order, Real at) {
    const bool negative = bessel_sign_turns(order) != (order % 2 != 0 && signbit(at) != 0);
    return negative ? -Real{0} : Real{0};
  };
  return bessel_of_order(bessel, limit, n, x);
}

// Y_n(x) of any order: NaN below 0, as the C library gives it.
template <typename Real>
Real bessel_second_kind(Real (*bessel)(int, Real), std::int32_t n, Real x) {
  const auto limit = [](std::int32_t order, Real at) {
    if (at < 0) return std::numeric_limits<Real>::quiet_NaN();
    const Real infinity = std::numeric_limits<Real>::infinity();
    return bessel_sign_turns(order) ? infinity : -infinity;
  };
  return bessel_of_order(bessel, limit, n, x);
}

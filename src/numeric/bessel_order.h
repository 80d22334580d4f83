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

// The value of order n at x: the C library's, except where the order m = |n|
// is beyond the ordinary ones and |x| at most m / 4. There
// |J_m(x)| <= (|x|/2)^m / m! <= (e|x| / 2m)^m < (e/8)^m, below the smallest
// subnormal double, and Y_m(x) is beyond the largest: limit(n, x) gives the
// value. Order 2^31 (-INT_MIN, even, so its sign rule changes nothing) comes
// from the orders below it, C_{k+1} = 2k/x C_k - C_{k-1}.
template <typename Real, typename Limit>
Real bessel_of_order(Real (*bessel)(int, Real), Limit limit, std::int32_t n, Real x) {
  const std::int64_t m = n < 0 ? -std::int64_t{n} : n;
  if (m <= ordinary_bessel_order) return bessel(n, x);
  if (fabs(x) <= static_cast<Real>(m / 4)) return limit(n, x);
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

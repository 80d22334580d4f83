// The widths in which Fortran arguments arrive, for every host. Routines use
// these names and never test the host themselves.
#pragma once

#include <cstdint>

// The hidden length of a CHARACTER argument, read as a 32-bit signed value.
// Compilers pass a size_t; on a 64-bit host this reads its low half, so the
// behaviour for negative and over-long lengths is the same on every host.
using hidden_length = std::int32_t;

// An address held in a Fortran integer: as wide as a pointer, so an INTEGER
// on a 32-bit host and an INTEGER*8 on a 64-bit one.
using address_integer = std::intptr_t;

// Whether an address fits a default INTEGER on this host.
inline constexpr bool addresses_fit_integer = sizeof(address_integer) == sizeof(std::int32_t);

// REAL*16 as the host's Fortran compiler lays it out: the host's long double
// where that is wider than the x87 format (IBM double-double on 32-bit
// PowerPC), else IEEE quadruple through libquadmath (x86_64).
#if __LDBL_MANT_DIG__ > 64
using real16 = long double;
#else
using real16 = __float128;
#endif

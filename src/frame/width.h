// The widths in which Fortran arguments arrive, for both hosts.
#pragma once

#include <cstdint>

// The hidden length of a CHARACTER argument, read as a 32-bit signed value.
// Compilers pass a size_t; on an LP64 host this reads its low half, so the
// behaviour for negative and over-long lengths is the same on every host.
using hidden_length = std::int32_t;

// An address held in a Fortran integer: as wide as a pointer.
using address_integer = std::intptr_t;

// Sizes, addresses and counts of the memory and sort routines as the host's
// malloc, free and qsort take them. The width rules of both hosts live here,
// so the routines read their argument and hand it on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "frame/width.h"

// The largest size the INTEGER*8 forms pass on: where pointers are 32 bits
// wide the address space ends at 2^31, elsewhere every non-negative size goes
// to the host, which refuses what it cannot give.
inline constexpr std::int64_t largest_wide_size = addresses_fit_integer
                                                      ? std::numeric_limits<std::int32_t>::max()
                                                      : std::numeric_limits<std::int64_t>::max();

// The host's malloc of size bytes, size read at the caller's own width and
// sign; a size it must refuse gives no memory without reaching the heap.
template <typename Size>
void* heap_allocate(Size size) {
  static_assert(std::is_signed_v<Size>);
  if (size < 0) return nullptr;
  if constexpr (sizeof(Size) > sizeof(std::int32_t)) {
    if (size > largest_wide_size) return nullptr;
  }
  return std::malloc(static_cast<std::size_t>(size));
}

// An address in a pointer-width integer (an INTEGER on a 32-bit host).
inline address_integer address_value(void* block) {
  return reinterpret_cast<address_integer>(block);
}

// An address in an INTEGER*8: the pointer's bits, zero-extended where
// pointers are 32 bits wide, so the high half is 0 there.
inline std::int64_t address_value64(void* block) {
  return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(block));
}

// The host's free of an address held in a Fortran integer. An INTEGER*8
// gives its low half where pointers are 32 bits wide.
template <typename Address>
void heap_release(Address address) {
  std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)));
}

// A count or element size as the host's qsort takes it: an INTEGER*8 keeps
// its low 32 bits where pointers are 32 bits wide.
template <typename Count>
std::intptr_t sort_count(Count count) {
  return static_cast<std::intptr_t>(count);
}

// The comparison procedure of a Fortran caller: two elements by reference,
// an INTEGER result.
using fortran_comparison = std::int32_t (*)(const void*, const void*);

// The host's qsort of count elements of size bytes each, handed the caller's
// array and procedure as they are. A negative count or size would reach
// qsort as a huge unsigned number and run over the array; it sorts nothing.
inline void host_sort(void* array, std::intptr_t count, std::intptr_t size,
                      fortran_comparison compare) {
  if (count < 0 || size < 0) return;
  std::qsort(array, static_cast<std::size_t>(count), static_cast<std::size_t>(size), compare);
}

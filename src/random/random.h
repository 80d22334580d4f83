// The library's own additive feedback generator, the engine behind irand_,
// rand_ and drand_. Everything here is local to the library. Only the twin
// names are declared: the plain names (srandom, initstate, setstate,
// random) are hidden aliases defined in random.cc alone, so no source that
// sees the C library's declarations of them can clash with or call ours by
// mistake, and the C library's functions are never replaced.
#pragma once

#include <array>
#include <cstdint>

#define QEL_LOCAL extern "C" __attribute__((visibility("hidden")))

// Generator types 0 to 4; the count is also the multiplier in word 0.
inline constexpr std::int32_t generator_types = 5;

// All the generator's variables. The pointers point at state words of the
// current buffer, whose word 0 (just before table) holds the saved position.
struct generator_record {
  std::array<std::int32_t, generator_types> degree_table;
  std::array<std::int32_t, generator_types> separation_table;
  std::array<std::uint32_t, 32> default_table;
  std::uint32_t* front;
  std::uint32_t* rear;
  std::uint32_t* table;
  std::int32_t type;
  std::int32_t degree;
  std::int32_t separation;
  std::uint32_t* table_end;
};

// The template copied into the record on first use, and the record.
QEL_LOCAL generator_record _randominit;
QEL_LOCAL generator_record* __randomjunk;

// Buffers are arrays of 32-bit words; sizes are in bytes. initstate and
// setstate return word 0 of the buffer left, or null on failure.
// The generator is for one thread at a time; irand_, rand_ and drand_
// serialise their calls. Unserialised draws and re-seeds from several
// threads give arbitrary numbers but stay inside the current buffer; a
// switch to a smaller buffer while others draw does not.
QEL_LOCAL void __srandom(std::uint32_t seed) noexcept;
QEL_LOCAL std::uint32_t* __initstate(std::uint32_t seed, std::uint32_t* buffer,
                                     std::int32_t size) noexcept;
QEL_LOCAL std::uint32_t* __setstate(std::uint32_t* buffer) noexcept;
QEL_LOCAL std::int32_t __random() noexcept;

// Prints the generator's draws for reference_model.py: first the unseeded
// sequence, then one line per buffer size and seed.
//   generator_draws count
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "random/random.h"

namespace {

void print_draws(long count) {
  for (long i = 0; i < count; ++i) std::printf(" %ld", static_cast<long>(__random()));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000;
  std::printf("default");
  print_draws(count);
  static constexpr std::array<std::int32_t, 6> sizes{8, 40, 64, 200, 256, 4096};
  static constexpr std::array<std::uint32_t, 6> seeds{0,           1,           2,
                                                      0x7fffffffu, 0x80000000u, 0xdeadbeefu};
  std::array<std::uint32_t, 1024> buffer{};
  for (std::int32_t size : sizes) {
    for (std::uint32_t seed : seeds) {
      __initstate(seed, buffer.data(), size);
      std::printf("%ld %lu", static_cast<long>(size), static_cast<unsigned long>(seed));
      print_draws(count);
    }
  }
  return 0;
}

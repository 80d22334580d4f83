// The exported random routines as a program that links the library sees
// them, beside the C library's own generator.
#include <gtest/gtest.h>
#include <libqel.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<long> c_library_draws(int count) {
  std::vector<long> values;
  for (int i = 0; i < count; ++i) values.push_back(random());
  return values;
}

}  // namespace

// The rows follow from next = seed * 69069 + 1 modulo 2^32, with the new seed's upper 24 bits over
// 2^24 as the result: seed 1 becomes 69070, and 69070 >> 8 is 269. The bits count as unsigned, so
// a negative seed still gives a positive value.
TEST(RandomRoutines, RanAdvancesTheSeedAndGivesItsTopBits) {
  struct Case {
    std::int32_t seed, next_seed;
    float value;
  };
  for (const Case& c : {
           Case{0, 1, 0.0f},
           Case{1, 69070, 269 * 0x1p-24f},
           Case{69070, 475628535, (475628535 >> 8) * 0x1p-24f},
           Case{-1, -69068, (4294898228u >> 8) * 0x1p-24f},  // negative: 0.5 or more
           Case{INT32_MIN, INT32_MIN + 1, 0.5f},
       }) {
    std::int32_t seed = c.seed;
    EXPECT_EQ(ran_(&seed), c.value) << "seed " << c.seed;
    EXPECT_EQ(seed, c.next_seed) << "seed " << c.seed;
  }
}

TEST(RandomRoutines, TheCLibraryGeneratorAndOursDoNotDisturbEachOther) {
  const std::int32_t seed = 5, next = 0;
  srandom(7);
  const std::vector<long> c_expected = c_library_draws(6);
  std::vector<std::int32_t> ours_expected{irand_(&seed)};
  for (int i = 0; i < 5; ++i) ours_expected.push_back(irand_(&next));

  // Both generators start over from the same seeds, this time drawn in turn.
  srandom(7);
  std::vector<long> c_got;
  std::vector<std::int32_t> ours_got{irand_(&seed)};
  for (int i = 0; i < 5; ++i) {
    c_got.push_back(random());
    // A null pointer has to draw the next value just as a pointer to 0 did above.
    ours_got.push_back(irand_(nullptr));
  }
  c_got.push_back(random());
  EXPECT_EQ(c_got, c_expected);
  EXPECT_EQ(ours_got, ours_expected);
}

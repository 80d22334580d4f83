// The generator under its internal names, built into this program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fresh_generator.h"

// A flag of 0 draws the next value; a flag such as 1 seeds the generator first.
extern "C" float __rand_(const std::int32_t* flag);
extern "C" double __drand_(const std::int32_t* flag);

namespace {

// A heap that can be made to refuse the record.
bool refuse_allocation = false;

std::vector<std::int32_t> draws(int count) {
  std::vector<std::int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(__random());
  return values;
}

// The first three values are also the type 3 start for seed 1 in the test of known starts: the
// default state is a type 3 table seeded with 1.
const std::vector<std::int32_t> unseeded_start{2078917053, 143302914, 1027100827, 1953210302,
                                               755253631};

// Room for the largest type, in words.
using state_buffer = std::array<std::uint32_t, 64>;

}  // namespace

// The generator's calls of malloc come here (the test is linked with
// --wrap=malloc); visible, as the linker also sends the references of the
// shared libraries it reads here (AddressSanitizer's among them).
extern "C" void* __real_malloc(std::size_t size);
// While the flag is set, every call that arrives here fails, not just the generator's, so a test
// should set it for a few calls only. Calling plain malloc here would lead back to this function,
// hence __real_malloc.
extern "C" __attribute__((visibility("default"))) void* __wrap_malloc(std::size_t size) {
  return refuse_allocation ? nullptr : __real_malloc(size);
}

using Generator = FreshGenerator;

TEST_F(Generator, UnseededDrawsFollowTheDefaultState) { EXPECT_EQ(draws(5), unseeded_start); }

TEST_F(Generator, SeedingWithOneBeforeTheFirstDrawGivesTheUnseededSequence) {
  __srandom(1);
  EXPECT_EQ(draws(5), unseeded_start);
}

// The type 0 start can be checked by hand: 1103515245 * 1 + 12345 = 1103527590.
TEST_F(Generator, SeedOneGivesEachTypeItsKnownStart) {
  struct Case {
    std::int32_t size;
    std::vector<std::int32_t> start;
  };
  for (const Case& c :
       {Case{256, {1046848476, 153675469, 8489329}}, Case{128, {2078917053, 143302914, 1027100827}},
        Case{8, {1103527590, 377401575, 662824084}}}) {
    state_buffer buffer{};
    ASSERT_NE(__initstate(1, buffer.data(), c.size), nullptr);
    EXPECT_EQ(draws(3), c.start) << "size " << c.size;
  }
}

// The types begin at 8, 32, 64, 128 and 256 bytes, and a size in between takes the lower one, so
// 63 gives type 1. The 1000 may exceed the buffer's 256 bytes because type 4 uses no more than
// those.
TEST_F(Generator, BufferSizeSelectsTheTypeRecordedInWordZero) {
  const std::array<std::array<std::int32_t, 2>, 10> size_to_type{{{8, 0},
                                                                  {31, 0},
                                                                  {32, 1},
                                                                  {63, 1},
                                                                  {64, 2},
                                                                  {127, 2},
                                                                  {128, 3},
                                                                  {255, 3},
                                                                  {256, 4},
                                                                  {1000, 4}}};
  for (const auto& [size, type] : size_to_type) {
    state_buffer buffer{};
    // A value that is no type, so that the 0 expected for the smallest sizes must have been
    // written by the call.
    buffer[0] = 99;
    ASSERT_NE(__initstate(5, buffer.data(), size), nullptr);
    EXPECT_EQ(__randomjunk->type, type) << "size " << size;
    EXPECT_EQ(buffer[0], static_cast<std::uint32_t>(type)) << "size " << size;
  }
}

TEST_F(Generator, SizesBelowEightAreRefusedAndTheSequenceGoesOn) {
  EXPECT_EQ(__random(), unseeded_start[0]);
  state_buffer buffer{};
  for (std::int32_t size : {7, 0, -1, INT32_MIN})
    EXPECT_EQ(__initstate(1, buffer.data(), size), nullptr) << "size " << size;
  // One draw came before the refused calls, so the next four must be elements 1 to 4, with no draw
  // lost or repeated.
  EXPECT_EQ(draws(4), std::vector<std::int32_t>(unseeded_start.begin() + 1, unseeded_start.end()));
  EXPECT_EQ(buffer, state_buffer{});
}

TEST_F(Generator, FirstSwitchSavesTheDefaultPositionForALaterResume) {
  EXPECT_EQ(__random(), unseeded_start[0]);
  state_buffer buffer{};
  std::uint32_t* default_buffer = __initstate(3, buffer.data(), 256);
  EXPECT_EQ(default_buffer, _randominit.default_table.data());
  // A saved word 0 is 5 * position + type: one draw moved the position to 1, and 5 * 1 + 3 = 8.
  EXPECT_EQ(default_buffer[0], 8u);
  __random();
  EXPECT_EQ(__setstate(default_buffer), buffer.data());
  EXPECT_EQ(__random(), unseeded_start[1]);
}

// The 300 uninterrupted draws are the reference for the same seed drawn as 100 + 100 + 100 with
// two switches in between. Draws from the other buffer must not move the saved one.
TEST_F(Generator, SwitchingAwayAndBackResumesEveryTypeDrawForDraw) {
  for (std::int32_t size : {8, 32, 64, 128, 256}) {
    state_buffer reference{}, resumed{}, other{};
    __initstate(77, reference.data(), size);
    const std::vector<std::int32_t> expected = draws(300);

    __initstate(77, resumed.data(), size);
    std::vector<std::int32_t> got = draws(100);
    std::uint32_t* saved = __initstate(5, other.data(), 128);
    EXPECT_EQ(saved, resumed.data());
    draws(17);
    EXPECT_EQ(__setstate(saved), other.data());
    for (std::int32_t value : draws(100)) got.push_back(value);
    // Away once more through setstate's own result.
    saved = __setstate(other.data());
    draws(3);
    __setstate(saved);
    for (std::int32_t value : draws(100)) got.push_back(value);
    EXPECT_EQ(got, expected) << "size " << size;
  }
}

// Word 0 changes at a switch, not at a draw. On the current buffer, setstate takes the old word 0
// before storing the new position, so it goes back to position 0 although the state words have
// already advanced by three draws. The copy, with the same state words and position 0, must
// therefore give the same 50 draws.
TEST_F(Generator, SetstateOnTheCurrentBufferResumesFromTheLastSwitch) {
  state_buffer current{};
  __initstate(9, current.data(), 128);
  draws(3);
  state_buffer as_at_the_call = current;  // word 0 still holds 3, the seeding position
  EXPECT_EQ(__setstate(current.data()), current.data());
  EXPECT_EQ(current[0], 5u * 3 + 3);
  const std::vector<std::int32_t> got = draws(50);
  __setstate(as_at_the_call.data());
  EXPECT_EQ(draws(50), got);
}

// Read as signed, -1 names no type and gives position 0, so type 3 of the buffer in force stays.
// Read as unsigned, 0xffffffff is divisible by 5 and would select type 0.
TEST_F(Generator, WordZeroOfMinusOneKeepsTheTypeAndStartsAtStateWordZero) {
  state_buffer first{};
  __initstate(4, first.data(), 128);
  state_buffer odd{};
  odd[0] = static_cast<std::uint32_t>(-1);
  for (std::uint32_t i = 1; i < odd.size(); ++i) odd[i] = 1000 * i;
  EXPECT_EQ(__setstate(odd.data()), first.data());
  EXPECT_EQ(__randomjunk->type, 3);
  EXPECT_EQ(__randomjunk->rear, &odd[1]);
  // For type 3 the front runs three words ahead of the rear, and state word 0 is buffer word 1.
  EXPECT_EQ(__randomjunk->front, &odd[1 + 3]);
  // With the words filled as above this is (4000 + 1000) >> 1 = 2500.
  const auto expected = static_cast<std::int32_t>((odd[4] + odd[1]) >> 1);
  EXPECT_EQ(__random(), expected);
}

TEST_F(Generator, TypeZeroStoresTheSeedWholeAndMasksTheDraw) {
  state_buffer buffer{};
  __initstate(0xffffffffu, buffer.data(), 8);
  EXPECT_EQ(buffer[1], 0xffffffffu);
  // Modulo 2^32 the sum is 3191464396, and the mask leaves 1043980748. That masked value is also
  // the new state, so the top bit of the seed is gone after one draw.
  const std::uint32_t expected = (1103515245u * 0xffffffffu + 12345u) & 0x7fffffffu;
  EXPECT_EQ(__random(), static_cast<std::int32_t>(expected));
  EXPECT_EQ(buffer[1], expected);
}

// Seeding with 42 must leave no trace: once memory is available again, the draws start as if
// nothing had been called.
TEST_F(Generator, WithoutARecordNothingHappensAndTheNextCallTriesAgain) {
  state_buffer buffer{};
  // The fixture starts without a record, so each call below needs an allocation and gets null.
  refuse_allocation = true;
  __srandom(42);
  EXPECT_EQ(__random(), 0);
  EXPECT_EQ(__initstate(1, buffer.data(), 256), nullptr);
  EXPECT_EQ(__setstate(buffer.data()), nullptr);
  const std::int32_t flag = 1;
  EXPECT_EQ(__rand_(&flag), 0.0f);
  refuse_allocation = false;
  EXPECT_EQ(__randomjunk, nullptr);
  EXPECT_EQ(buffer, state_buffer{});
  EXPECT_EQ(draws(5), unseeded_start);
}

// A type 1 buffer whose next draw is r: state word 3 (the front) holds 2r
// and state word 0 (the rear) holds 0.
TEST_F(Generator, OnlyTheTopDrawsScaleToOne) {
  // The double quotient for 2147483583, 64 below the top, rounds to 1 - 2^-25. That is halfway
  // between 1 and the float below it, and the tie goes to 1. One less falls under the halfway
  // point. As a double, only 2147483647 itself gives 1.
  struct Case {
    std::int32_t r;
    bool rand_is_one, drand_is_one;
  };
  const std::int32_t next = 0;
  for (const Case& c :
       {Case{0, false, false}, Case{2147483582, false, false}, Case{2147483583, true, false},
        Case{2147483646, true, false}, Case{2147483647, true, true}}) {
    state_buffer buffer{};
    buffer[0] = 1;
    // The draw is (2r + 0) >> 1 = r; even for the largest r, 2r is 4294967294 and still fits in
    // the word.
    buffer[4] = 2u * static_cast<std::uint32_t>(c.r);
    __setstate(buffer.data());
    EXPECT_EQ(__rand_(&next) == 1.0f, c.rand_is_one) << c.r;
    // Returns to position 0 so that the second draw uses the same two words; the first left the
    // front at 2r + 0, so it needs no reset.
    buffer[0] = 1;
    __setstate(buffer.data());
    const double fraction = __drand_(&next);
    EXPECT_EQ(fraction == 1.0, c.drand_is_one) << c.r;
    EXPECT_EQ(fraction, c.r / 2147483647.0) << c.r;
  }
}

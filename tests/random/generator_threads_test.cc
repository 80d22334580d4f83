// irand_, rand_ and drand_ drawn from several threads: together they draw
// the one sequence, each value once, and a re-seed from another thread
// keeps every draw in its range and inside the generator's memory (run
// under the sanitizers, a stray position shows as a buffer overflow, an
// unserialised draw as a race). The generator is built into this program,
// so each round can start it as a fresh process would.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

#include "fresh_generator.h"

extern "C" std::int32_t __irand_(const std::int32_t* flag);
extern "C" float __rand_(const std::int32_t* flag);
extern "C" double __drand_(const std::int32_t* flag);
extern "C" float __ran_(std::int32_t* seed);

namespace {

constexpr int drawing_threads = 4;

struct Misses {
  long irand = 0, rand = 0, drand = 0, ran = 0;
};

// Draws from drawing_threads threads, through each routine and both forms
// of "next value", until the re-seeding thread has made reseeds re-seeds.
// The first re-seed of a fresh generator also moves it off its default
// table while the others draw.
Misses draw_while_reseeding(int reseeds) {
  std::atomic<long> irand_misses{0}, rand_misses{0}, drand_misses{0};
  std::atomic<bool> done{false};
  std::latch start(drawing_threads + 1);
  const std::int32_t next = 0;

  std::vector<std::thread> drawers;
  for (int t = 0; t < drawing_threads; ++t) {
    drawers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (long i = t; !done.load(std::memory_order_relaxed); ++i) {
        switch (i % 4) {
          case 0:
            if (__irand_(&next) < 0) ++irand_misses;
            break;
          case 1:
            if (__irand_(nullptr) < 0) ++irand_misses;
            break;
          case 2: {
            const float value = __rand_(&next);
            if (!(value >= 0.0f && value <= 1.0f)) ++rand_misses;
            break;
          }
          default: {
            const double value = __drand_(nullptr);
            if (!(value >= 0.0 && value <= 1.0)) ++drand_misses;
            break;
          }
        }
      }
    });
  }

  Misses misses;
  std::thread reseeder([&] {
    start.arrive_and_wait();
    std::int32_t ran_seed = 12345, expected_seed = 12345;
    for (int n = 1; n <= reseeds; ++n) {
      const std::int32_t seed = n % 2 ? n : -n;  // negative flags seed too
      switch (n % 3) {
        case 0:
          if (__irand_(&seed) < 0) ++irand_misses;
          break;
        case 1:
          if (const float value = __rand_(&seed); !(value >= 0.0f && value <= 1.0f)) ++rand_misses;
          break;
        default:
          if (const double value = __drand_(&seed); !(value >= 0.0 && value <= 1.0)) ++drand_misses;
          break;
      }
      // ran_ keeps its whole state in its argument: the other threads
      // cannot disturb its sequence.
      const float value = __ran_(&ran_seed);
      expected_seed =
          static_cast<std::int32_t>(69069u * static_cast<std::uint32_t>(expected_seed) + 1u);
      if (ran_seed != expected_seed || !(value >= 0.0f && value < 1.0f)) ++misses.ran;
    }
    done = true;
  });

  reseeder.join();
  for (std::thread& drawer : drawers) drawer.join();
  misses.irand = irand_misses;
  misses.rand = rand_misses;
  misses.drand = drand_misses;
  return misses;
}

// The draws of one routine after a seed, from threads threads of count
// draws each, all started at once, sorted as doubles (each routine's values
// convert exactly).
template <auto routine>
std::vector<double> sorted_draws_after_seed(int threads, int count) {
  const std::int32_t seed = 42, next = 0;
  routine(&seed);
  std::vector<double> values(static_cast<std::size_t>(threads) * count);
  std::latch start(threads);
  std::vector<std::thread> drawers;
  for (int t = 0; t < threads; ++t) {
    drawers.emplace_back([&, t] {
      start.arrive_and_wait();
      double* const own = values.data() + static_cast<std::size_t>(t) * count;
      for (int i = 0; i < count; ++i) own[i] = routine(&next);
    });
  }
  for (std::thread& drawer : drawers) drawer.join();
  std::sort(values.begin(), values.end());
  return values;
}

struct SharedRoutine {
  const char* name;
  std::vector<double> (*sorted_draws)(int threads, int count);
};

class GeneratorUnderThreads : public FreshGenerator {};

}  // namespace

TEST_F(GeneratorUnderThreads, ThreadsTogetherDrawEachValueOfTheSequenceOnce) {
  constexpr int threads = 8, count = 4000;
  static constexpr SharedRoutine routines[] = {
      {"irand_", sorted_draws_after_seed<__irand_>},
      {"rand_", sorted_draws_after_seed<__rand_>},
      {"drand_", sorted_draws_after_seed<__drand_>},
  };
  for (const SharedRoutine& routine : routines) {
    const std::vector<double> expected = routine.sorted_draws(1, threads * count);
    const std::vector<double> drawn = routine.sorted_draws(threads, count);
    std::vector<double> missing, repeated;
    std::set_difference(expected.begin(), expected.end(), drawn.begin(), drawn.end(),
                        std::back_inserter(missing));
    std::set_difference(drawn.begin(), drawn.end(), expected.begin(), expected.end(),
                        std::back_inserter(repeated));
    EXPECT_TRUE(missing.empty() && repeated.empty())
        << routine.name << ": " << missing.size() << " values of the sequence not drawn, "
        << repeated.size() << " drawn that are not (or not that often) in it";
  }
}

TEST_F(GeneratorUnderThreads, DrawsStayInRangeWhileAnotherThreadReseeds) {
  for (int round = 0; round < 20; ++round) {
    restart();
    const Misses misses = draw_while_reseeding(40);
    EXPECT_EQ(misses.irand, 0) << "round " << round;
    EXPECT_EQ(misses.rand, 0) << "round " << round;
    EXPECT_EQ(misses.drand, 0) << "round " << round;
    EXPECT_EQ(misses.ran, 0) << "round " << round;
  }
}

TEST_F(GeneratorUnderThreads, AReseedOnOneThreadAfterwardsGivesTheKnownSequence) {
  for (int round = 0; round < 5; ++round) {
    restart();
    draw_while_reseeding(40);
    const std::int32_t one = 1, next = 0;
    EXPECT_EQ(__irand_(&one), 1046848476) << "round " << round;
    EXPECT_EQ(__irand_(&next), 153675469) << "round " << round;
    EXPECT_EQ(__drand_(nullptr), 8489329 / 2147483647.0) << "round " << round;
  }
}

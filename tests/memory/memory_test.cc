// The allocation, release and sort routines reach the host's malloc, free and
// qsort once each, with each argument read at its own width and sign and
// addresses kept whole. The program takes the place of those host functions:
// while a test captures, they record their arguments and touch no memory.
#include <dlfcn.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host.h"
#include "libqel.h"

namespace {

// A block address no heap gave: wider than 32 bits on a 64-bit host, with the
// top bit set on a 32-bit one (so a sign-extending INTEGER*8 shows).
const std::uintptr_t fake_block = pointers_are_32_bits
                                      ? std::uintptr_t{0x87654320u}
                                      : static_cast<std::uintptr_t>(0x00007fedcba98760ull);

bool capturing = false;
long malloc_calls = 0;
std::size_t malloc_size = 0;
long free_calls = 0;
std::uintptr_t freed_block = 0;
long qsort_calls = 0;
struct {
  void* array;
  std::size_t count;
  std::size_t size;
  int (*compare)(const void*, const void*);
} sorted{};

// Captures the host calls for its lifetime.
struct Capture {
  Capture() {
    malloc_calls = free_calls = qsort_calls = 0;
    malloc_size = 0;
    freed_block = 0;
    sorted = {};
    capturing = true;
  }
  ~Capture() { capturing = false; }
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool replaces_malloc = false;
#else
constexpr bool replaces_malloc = true;
// The C library's allocator under names of its own, so that the program can
// take the place of malloc and free.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

extern "C" __attribute__((visibility("default"))) void* malloc(std::size_t size) {
  if (!capturing) return __libc_malloc(size);
  ++malloc_calls;
  malloc_size = size;
  return reinterpret_cast<void*>(fake_block);
}
extern "C" __attribute__((visibility("default"))) void free(void* block) {
  if (!capturing) return __libc_free(block);
  ++free_calls;
  freed_block = reinterpret_cast<std::uintptr_t>(block);
}
#endif

extern "C" __attribute__((visibility("default"))) void qsort(
    void* array, std::size_t count, std::size_t size, int (*compare)(const void*, const void*)) {
  if (!capturing) {
    using function = void (*)(void*, std::size_t, std::size_t, int (*)(const void*, const void*));
    static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "qsort"));
    return next(array, count, size, compare);
  }
  ++qsort_calls;
  sorted = {array, count, size, compare};
}

namespace {

constexpr std::int64_t two_to_31 = std::int64_t{1} << 31;
constexpr std::int64_t two_to_32 = std::int64_t{1} << 32;
constexpr std::int64_t int64_max = INT64_MAX;
constexpr std::int64_t int64_min = INT64_MIN;

// What the INTEGER*8 size forms pass on: sizes up to 2^31 - 1 where pointers
// are 32 bits wide, every non-negative size elsewhere.
std::optional<std::uint64_t> wide_size(std::int64_t size) {
  if (size < 0) return std::nullopt;
  if (pointers_are_32_bits && size >= two_to_31) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

struct AllocationCase {
  std::string what;
  std::function<std::int64_t()> call;
  bool integer8_result;                 // malloc64_: an INTEGER*8 address
  std::optional<std::uint64_t> passed;  // the size malloc gets, if called
};

// Sizes as a caller stores them, at the argument's own width.
AllocationCase narrow(std::string what, intptr_t (*routine)(const std::int32_t*),
                      std::int32_t size) {
  return {what + " " + std::to_string(size),
          [=] { return static_cast<std::int64_t>(routine(&size)); }, false,
          size < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(size))};
}
AllocationCase wide(std::string what, std::int64_t size) {
  if (what == "malloc64_") {
    return {what + " " + std::to_string(size), [=] { return malloc64_(&size); }, true,
            wide_size(size)};
  }
  return {what + " " + std::to_string(size),
          [=] { return static_cast<std::int64_t>(malloc64i_(&size)); }, false, wide_size(size)};
}

std::vector<AllocationCase> allocation_cases() {
  // INTEGER*2 40000 and INTEGER*1 200 are stored as -25536 and -56.
  const auto size16 = [](std::uint16_t bits, std::optional<std::uint64_t> passed) {
    const auto size = std::bit_cast<std::int16_t>(bits);
    return AllocationCase{"malloc16i_ stored " + std::to_string(bits),
                          [=] { return static_cast<std::int64_t>(malloc16i_(&size)); }, false,
                          passed};
  };
  const auto size8 = [](std::uint8_t bits, std::optional<std::uint64_t> passed) {
    const auto size = std::bit_cast<std::int8_t>(bits);
    return AllocationCase{"malloc8i_ stored " + std::to_string(bits),
                          [=] { return static_cast<std::int64_t>(malloc8i_(&size)); }, false,
                          passed};
  };
  std::vector<AllocationCase> cases = {
      narrow("malloc_", malloc_, -1),
      narrow("malloc_", malloc_, INT32_MIN),
      narrow("malloc_", malloc_, 0),
      narrow("malloc_", malloc_, INT32_MAX),
      narrow("malloc32i_", malloc32i_, -1),
      narrow("malloc32i_", malloc32i_, 4096),
      narrow("malloc32i_", malloc32i_, INT32_MAX),
      size16(40000, std::nullopt),
      size16(0xffff, std::nullopt),
      size16(32767, 32767),
      size8(200, std::nullopt),
      size8(0xff, std::nullopt),
      size8(127, 127),
      size8(0, 0),
  };
  for (const char* routine : {"malloc64i_", "malloc64_"}) {
    for (std::int64_t size : {std::int64_t{-1}, int64_min, std::int64_t{0}, two_to_31 - 1,
                              two_to_31, two_to_32 + 5, int64_max}) {
      cases.push_back(wide(routine, size));
    }
  }
  return cases;
}

TEST(Allocation, SizesAreReadAtTheirOwnWidthAndSign) {
  if (!replaces_malloc) {
    GTEST_SKIP() << "the sanitizer owns malloc; the Fortran client allocates for real";
  }
  for (const AllocationCase& c : allocation_cases()) {
    SCOPED_TRACE(c.what);
    std::int64_t address = -7;
    {
      Capture capture;
      address = c.call();
    }
    if (!c.passed) {
      EXPECT_EQ(malloc_calls, 0);
      EXPECT_EQ(address, 0);
      continue;
    }
    EXPECT_EQ(malloc_calls, 1);
    EXPECT_EQ(malloc_size, *c.passed);
    // The INTEGER*8 result has a high half of 0; a pointer-width one holds
    // the pointer's bits as they are.
    EXPECT_EQ(address, c.integer8_result
                           ? static_cast<std::int64_t>(fake_block)
                           : static_cast<std::int64_t>(static_cast<std::intptr_t>(fake_block)));
  }
}

struct ReleaseCase {
  std::string what;
  std::function<void()> call;
  std::uintptr_t freed;
};

std::vector<ReleaseCase> release_cases() {
  const auto address = static_cast<std::intptr_t>(fake_block);
  // An INTEGER*8 address with its high half set: all of it is the pointer on
  // a 64-bit host, only the low half on a 32-bit one.
  const auto high_half_set = static_cast<std::int64_t>(0xdeadbeef00000000ull | fake_block);
  const auto high_freed = static_cast<std::uintptr_t>(high_half_set);
  const auto from_malloc64 = static_cast<std::int64_t>(fake_block);
  return {
      {"free_", [=] { free_(&address); }, fake_block},
      {"free32_", [=] { free32_(&address); }, fake_block},
      {"freep_", [=] { freep_(&address); }, fake_block},
      {"free64_ of a malloc64_ address", [=] { free64_(&from_malloc64); }, fake_block},
      {"free64i_ of a malloc64_ address", [=] { free64i_(&from_malloc64); }, fake_block},
      {"free64_ high half set", [=] { free64_(&high_half_set); }, high_freed},
      {"free64i_ high half set", [=] { free64i_(&high_half_set); }, high_freed},
  };
}

TEST(Release, FreesTheWholePointerOnce) {
  if (!replaces_malloc) {
    GTEST_SKIP() << "the sanitizer owns free; the Fortran client frees for real";
  }
  for (const ReleaseCase& c : release_cases()) {
    SCOPED_TRACE(c.what);
    {
      Capture capture;
      c.call();
    }
    EXPECT_EQ(free_calls, 1);
    EXPECT_EQ(freed_block, c.freed);
  }
}

std::int32_t compare_integers(const void* first, const void* second) {
  const auto a = *static_cast<const std::int32_t*>(first);
  const auto b = *static_cast<const std::int32_t*>(second);
  return (a > b) - (a < b);
}

struct SortCase {
  std::string what;
  std::function<void(void*)> call;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> passed;  // count, size
};

std::vector<SortCase> sort_cases() {
  const auto sort32 = [](std::int32_t len, std::int32_t isize,
                         std::optional<std::pair<std::uint64_t, std::uint64_t>> passed) {
    return SortCase{"qsort_ " + std::to_string(len) + " x " + std::to_string(isize),
                    [=](void* array) { qsort_(array, &len, &isize, compare_integers); }, passed};
  };
  // qsort64_ passes what it reads where pointers are wide, else the low
  // halves, read as the signed count the routine refuses when negative.
  const auto sort64 = [](std::int64_t len, std::int64_t isize,
                         std::optional<std::pair<std::uint64_t, std::uint64_t>> wide_passed,
                         std::optional<std::pair<std::uint64_t, std::uint64_t>> narrow_passed) {
    return SortCase{"qsort64_ " + std::to_string(len) + " x " + std::to_string(isize),
                    [=](void* array) { qsort64_(array, &len, &isize, compare_integers); },
                    pointers_are_32_bits ? narrow_passed : wide_passed};
  };
  using counts = std::pair<std::uint64_t, std::uint64_t>;
  return {
      sort32(5, 4, counts{5, 4}),
      sort32(0, 4, counts{0, 4}),
      sort32(-1, 4, std::nullopt),
      sort32(INT32_MIN, 4, std::nullopt),
      sort32(5, -4, std::nullopt),
      sort32(INT32_MAX, 0, std::nullopt),
      sort32(5, 0, std::nullopt),
      sort64(5, 4, counts{5, 4}, counts{5, 4}),
      sort64(two_to_32 + 3, 4, counts{two_to_32 + 3, 4}, counts{3, 4}),
      sort64(3, two_to_32 + 8, counts{3, two_to_32 + 8}, counts{3, 8}),
      sort64(two_to_31, 4, counts{two_to_31, 4}, std::nullopt),
      sort64(-1, 4, std::nullopt, std::nullopt),
      sort64(5, -4, std::nullopt, std::nullopt),
      sort64(-two_to_32 + 3, 4, std::nullopt, counts{3, 4}),
      sort64(int64_max, 0, std::nullopt, std::nullopt),
      sort64(3, two_to_32, counts{3, two_to_32}, std::nullopt),
  };
}

TEST(Sort, HandsArrayAndProcedureToQsortAsTheyArrive) {
  std::int32_t array[5] = {};
  for (const SortCase& c : sort_cases()) {
    SCOPED_TRACE(c.what);
    {
      Capture capture;
      c.call(array);
    }
    if (!c.passed) {
      EXPECT_EQ(qsort_calls, 0);
      continue;
    }
    EXPECT_EQ(qsort_calls, 1);
    EXPECT_EQ(sorted.array, static_cast<void*>(array));
    EXPECT_EQ(sorted.count, c.passed->first);
    EXPECT_EQ(sorted.size, c.passed->second);
    EXPECT_EQ(sorted.compare, &compare_integers);
  }
}

TEST(Sort, FortranComparisonOrdersTheArray) {
  std::int32_t array[] = {7, -2, 7, 0, 31, -40};
  const std::int32_t len = 6;
  const std::int32_t isize = sizeof(std::int32_t);
  qsort_(array, &len, &isize, compare_integers);
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(array), std::end(array)),
            (std::vector<std::int32_t>{-40, -2, 0, 7, 7, 31}));
}

// Elements of no bytes leave nothing to order: the real sort returns at once
// and never calls the comparison.
long comparisons = 0;
std::int32_t counting_comparison(const void*, const void*) { return ++comparisons, 0; }

TEST(Sort, ElementsOfNoBytesAreNeverCompared) {
  std::int32_t array[1] = {};
  const std::int32_t len = 1000, isize = 0;
  const std::int64_t len64 = 1000, isize64 = 0;
  qsort_(array, &len, &isize, counting_comparison);
  qsort64_(array, &len64, &isize64, counting_comparison);
  EXPECT_EQ(comparisons, 0);
}

}  // namespace

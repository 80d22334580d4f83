// unitio/flang/flang_runtime.h and flang_units.h in a process without
// flang's runtime (this C++ program): their weak references stay null and
// nothing is touched.
#include <cerrno>

#include <gtest/gtest.h>

#include "unitio/flang/flang_runtime.h"
#include "unitio/flang/flang_units.h"

TEST(FlangRuntime, NothingIsFoundWhereTheProcessHasNoFlangRuntime) {
  EXPECT_FALSE(flang_program());
  // EDOM serves as a marker: finding it again at the end shows that the calls left errno as it
  // was.
  errno = EDOM;
  for (const std::int32_t unit : {0, 5, 6, 12, -2})
    EXPECT_FALSE(flush_flang_unit(unit)) << "unit " << unit;
  flush_flang_units();
  EXPECT_FALSE(flang_unit_connection(6).open);
  EXPECT_EQ(errno, EDOM);
}

// The unit numbers are the same as in the test above, but here an operation reports through
// is_served() that flang has no such unit. A caller must be able to tell this from an operation
// that was tried and failed.
TEST(FlangUnits, NoUnitIsFlangsWhereTheProcessHasNoFlangRuntime) {
  errno = EDOM;
  EXPECT_FALSE(flang_units::present());
  for (const std::int32_t unit : {0, 5, 6, 12, -2}) {
    EXPECT_FALSE(flang_units::descriptor(unit).is_served()) << "unit " << unit;
    EXPECT_FALSE(flang_units::tell(unit, offset_width::wide).is_served()) << "unit " << unit;
    EXPECT_FALSE(flang_units::seek(unit, 0, 0, offset_width::wide).is_served()) << "unit " << unit;
    EXPECT_FALSE(flang_units::flush(unit).is_served()) << "unit " << unit;
    // Given to the read as its buffer, so a change would show that something was stored although
    // the unit was not served.
    char ch = '#';
    EXPECT_FALSE(flang_units::read_character(unit, &ch, 1, end_mark::none).is_served());
    EXPECT_FALSE(flang_units::write_character(unit, &ch, 1).is_served());
    EXPECT_EQ(ch, '#');
  }
  EXPECT_EQ(errno, EDOM);
}

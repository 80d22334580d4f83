// frame/flang_runtime.h and unitio/flang_unit.h in a process without flang's
// runtime (this C++ program): their weak references stay null and nothing
// is touched.
#include <cerrno>

#include <gtest/gtest.h>

#include "frame/flang_runtime.h"
#include "unitio/flang_unit.h"

TEST(FlangRuntime, NothingIsFoundWhereTheProcessHasNoFlangRuntime) {
  EXPECT_FALSE(flang_program());
  // EDOM is a mark that these calls have no reason to set, so finding it again at the end shows
  // that errno was left alone.
  errno = EDOM;
  for (const std::int32_t unit : {0, 5, 6, 12, -2})
    EXPECT_FALSE(flush_flang_unit(unit)) << "unit " << unit;
  flush_flang_units();
  EXPECT_FALSE(flang_unit_connection(6).open);
  EXPECT_EQ(errno, EDOM);
}

TEST(FlangUnits, NoUnitIsFlangsWhereTheProcessHasNoFlangRuntime) {
  errno = EDOM;
  for (const std::int32_t unit : {0, 5, 6, 12}) {
    EXPECT_EQ(flang_standard_descriptor(unit), -1) << "unit " << unit;
    EXPECT_EQ(flang_tell(unit, offset_width::wide), not_open_there) << "unit " << unit;
    EXPECT_EQ(flang_seek(unit, 0, 0, offset_width::wide), not_open_there) << "unit " << unit;
    // The read below is offered room for one character. Finding the '#' still there shows that a
    // refused read stores nothing, and the refused write has a valid byte to point at.
    char ch = '#';
    EXPECT_EQ(flang_read_character(unit, &ch, 1, end_mark::none), not_open_there);
    EXPECT_EQ(flang_write_character(unit, &ch, 1), not_open_there);
    EXPECT_EQ(ch, '#');
  }
  EXPECT_EQ(errno, EDOM);
}

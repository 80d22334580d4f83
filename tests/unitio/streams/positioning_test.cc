// fseek_, fseeko64_, ftell_ and ftello64_: the logical position with
// read-ahead and pending output, the bits and pointers a seek leaves, pipes,
// relative seeks after output against a model of the file, and the 32-bit
// limit.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include "file_model.h"
#include "unit_fixtures.h"

namespace {

using namespace unit_test;

// Moves one unit through a small file, reading, writing and seeking, and checks the returned
// status, errno, the unit's record and the bytes on disk after the moves. Most tests run once on
// the stream path and once on the descriptor path, each in its own scratch directory. The relative
// seeks are instead scripts of short steps, played on the unit and on an in-memory model whose
// status, position and final image must agree. Seeks return a positive error code; tells return it
// negated, since their result is also the position. The last test injects faults, which stay set
// until cleared, so the order of its blocks matters.
const auto* const threaded_process = ::testing::AddGlobalTestEnvironment(new ThreadedProcess);

class Positioning : public PathTest {};

TEST_P(Positioning, TellCountsTheReadAheadAndSeekFromHereDropsIt) {
  std::string text;
  // Each byte is its own offset modulo ten, so a character read back shows where the unit stood.
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('0' + i % 10));
  write_file(file("in"), text);
  // The 128-byte buffer has room for all 100 bytes, so the host's offset may already be 100 after
  // three reads. The position is then 100 less the 97 unread, which is 3.
  ASSERT_EQ(connect("in", access_mode::read, 128), 0);
  char ch = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(tell(unit), 3);
  EXPECT_EQ(tell64(unit), 3);
  ASSERT_EQ(seek(unit, 0, SEEK_CUR), 0);
  const unit_record record = record_of(unit);
  // Cursor and data end both back at the base mean an empty buffer: the next get must fetch from
  // the host again, at offset 3.
  EXPECT_EQ(record.cursor, record.buffer_base);
  EXPECT_EQ(record.data_end, record.buffer_base);
  EXPECT_EQ(record.state & (unit_reading | unit_writing), 0u);
  EXPECT_EQ(tell(unit), 3);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '3');
  // Reading '3' left the position at 4, so two further on is 6. An offset applied to the host's
  // read-ahead position would land elsewhere.
  ASSERT_EQ(seek64(unit, 2, SEEK_CUR), 0);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '6');
}

TEST_P(Positioning, SeekFromStartOrEndIgnoresTheReadAhead) {
  write_file(file("in"), "0123456789");
  ASSERT_EQ(connect("in", access_mode::read), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  ASSERT_EQ(seek(unit, 4, SEEK_SET), 0);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '4');
  // Two back from the end of ten bytes is offset 8; the get that follows moves the position to 9.
  ASSERT_EQ(seek64(unit, -2, SEEK_END), 0);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '8');
  EXPECT_EQ(tell(unit), 9);
}

TEST_P(Positioning, TellCountsThePendingOutput) {
  write_file(file("both"), "0123456789");
  ASSERT_EQ(connect("both", access_mode::read_write), 0);
  ASSERT_EQ(seek(unit, 3, SEEK_SET), 0);
  ASSERT_EQ(write_text(unit, "abcd"), 0);  // five bytes pending after position 3
  // Position 3 plus four letters and the newline that ends the record.
  EXPECT_EQ(tell(unit), 8);
  EXPECT_EQ(tell64(unit), 8);
  EXPECT_EQ(contents(file("both")), "0123456789");  // telling flushes nothing
}

TEST_P(Positioning, SeekFlushesThePendingOutputFirst) {
  ASSERT_EQ(connect("out", access_mode::write), 0);
  ASSERT_EQ(write_text(unit, "first"), 0);
  ASSERT_EQ(seek(unit, 0, SEEK_SET), 0);
  EXPECT_EQ(contents(file("out")), "first\n");
  EXPECT_EQ(state_of(unit) & unit_writing, 0u);
  // Overwriting the first byte shows that the seek really moved to 0 after the flush; without the
  // move the 'F' would follow the newline.
  ASSERT_EQ(put(unit, 'F'), 0);
  ASSERT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("out")), "First\n");
}

TEST_P(Positioning, SuccessfulSeekClearsTheSeekBitsAndThePositionCounter) {
  write_file(file("in"), "abc");
  ASSERT_EQ(connect("in", access_mode::read), 0);
  change_record(unit, [](unit_record& record) {
    record.state |= 0x2 | 0x40 | 0x80;
    record.position = 77;
  });
  // Taken after the bits are planted and before the seek. The mask covers the three planted bits
  // and also 0x100 and 0x200; every bit outside it has to come through the seek unchanged.
  const std::uint32_t kept = state_of(unit) & ~0x3C2u;
  ASSERT_EQ(seek(unit, 1, SEEK_SET), 0);
  const unit_record record = record_of(unit);
  EXPECT_EQ(record.state, kept);
  EXPECT_EQ(record.position, 0);
}

// 3 and 4 included: a descriptor would take them as SEEK_DATA and SEEK_HOLE.
TEST_P(Positioning, WhenceOtherThanZeroOneOrTwoIsRefusedAndLeavesThePosition) {
  write_file(file("in"), "abc");
  ASSERT_EQ(connect("in", access_mode::read), 0);
  // The unit stands at 0 and the offset is 1, so a whence wrongly accepted as start or current
  // position would show up as a position of 1.
  for (const std::int32_t from : {3, 4, 7, -1}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(seek(unit, 1, from), EINVAL);
    EXPECT_EQ(seek64(unit, 1, from), EINVAL);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(tell(unit), 0);
  }
}

// On the descriptor path the unit holds read-ahead, and correcting the most
// negative offset for it would overflow.
TEST_P(Positioning, FarthestBackSeekFromHereIsRefusedAndKeepsTheReadAhead) {
  write_file(file("in"), "0123456789");
  ASSERT_EQ(connect("in", access_mode::read), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  // One character is taken and up to nine are unread; subtracting even one from the smallest
  // 64-bit value leaves the range. The get afterwards must still give '1'.
  EXPECT_EQ(seek64(unit, std::numeric_limits<std::int64_t>::min(), SEEK_CUR), EINVAL);
  EXPECT_EQ(errno, EINVAL);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '1');
}

TEST_P(Positioning, SeekBeforeTheStartIsRefusedByTheHost) {
  write_file(file("in"), "abc");
  ASSERT_EQ(connect("in", access_mode::read), 0);
  // Cleared first, so that the errno check cannot pass on a value left by an earlier call.
  errno = 0;
  EXPECT_EQ(seek(unit, -1, SEEK_SET), EINVAL);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(tell(unit), 0);
}

TEST_P(Positioning, SeekOnAPipeIsEspipeAndKeepsTheReadAheadAndTheReadingBit) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abcdef", 6), 6);
  // With the only write end closed, get_all below meets the end of the file instead of waiting for
  // more bytes.
  close(ends[1]);
  ASSERT_EQ(qelrt::connect_descriptor(unit, ends[0], access_mode::read, GetParam()), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  // Compared with itself after the seeks rather than with a fixed number, because the amount held
  // may differ between the paths.
  const std::int64_t read_ahead = read_ahead_of(unit);
  errno = 0;
  EXPECT_EQ(seek(unit, 0, SEEK_CUR), ESPIPE);
  EXPECT_EQ(errno, ESPIPE);
  EXPECT_EQ(seek64(unit, 0, SEEK_SET), ESPIPE);
  EXPECT_NE(state_of(unit) & unit_reading, 0u);
  EXPECT_EQ(read_ahead_of(unit), read_ahead);
  EXPECT_EQ(tell(unit), -ESPIPE);
  EXPECT_EQ(tell64(unit), -ESPIPE);
  // Bytes taken from a pipe cannot be fetched again, so a failed seek that dropped the buffer
  // would lose part of this text.
  EXPECT_EQ(get_all(unit), "bcdef");
}

TEST_P(Positioning, FailedSeekAfterOutputLeavesItFlushedAndTheWritingBitClear) {
  ASSERT_EQ(connect("out", access_mode::write), 0);
  ASSERT_EQ(write_text(unit, "kept"), 0);
  // The flush comes before the host is asked to move, so the refusal arrives when the record is
  // already in the file.
  EXPECT_EQ(seek(unit, -100, SEEK_SET), EINVAL);
  EXPECT_EQ(contents(file("out")), "kept\n");
  EXPECT_EQ(state_of(unit) & unit_writing, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Positioning,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

// ---- Relative seeks after output, against a model of the file

// fseek_ or fseeko64_.
enum class seek_width { narrow, wide };

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// enum.
void PrintTo(seek_width width, std::ostream* out) {
  *out << (width == seek_width::wide ? "fseeko64_" : "fseek_");
}

struct seek_sequence {
  const char* initial;
  // Steps apart by blanks: S, C or E and an offset seek from the start, the
  // current position or the end; P and a character writes it; R and a text
  // writes a record; G reads a character; F flushes.
  const char* steps;
};

// The first row writes a at 5, b at 7 and c at 8, giving "01234a6bc9". The row with Rrec writes
// four bytes, steps back to 2 for z and goes on at 3, giving "rezend", a newline and "789".
const seek_sequence seek_sequences[] = {
    {"0123456789", "S5 Pa S7 Pb C0 Pc"},  // seek 7 and write, then 0 from here: at 8
    {"0123456789", "S2 Px C3 Py"},
    {"0123456789", "S8 Px C-4 Py C0 Pz"},
    {"0123456789", "S3 Pa C0 C0 Pb C-1 Pc C1 Pd"},
    {"0123456789", "Rrec C-2 Pz C0 Rend"},
    {"0123456789", "G G Px C1 Py C-3 G Pq"},
    {"0123456789", "G G G C-2 G Pq C0 G"},
    {"0123456789", "E0 C3 Pz C-1 Py"},  // past the end: a hole of zeros
    {"0123456789", "S1 Px C-5 Py"},     // before the start: refused, nothing moves
    {"0123456789", "Pa F C2 Pb F C-1 G"},
    {"0123456789", "E-1 Pz C-3 Rab C0 Pq"},
    {"0123456789", "G S5 Rab C-1 G"},  // records after a read and a seek
    {"0123456789", "G G C2 Rxy C0 Pz"},
    {"0123456789", "G E-3 Rq S1 Pw"},
    {"", "Pa Pb Pc C-2 Pd C5 Pe S0 C1 Pf"},
    {"", "Rfirst C-3 Px Rsecond C0 C-20 C0 Py"},
};

// Built on UnitTest because PathTest fixes the parameter to a path alone, while these tests vary
// the width as well.
class RelativeSeeks : public UnitTest,
                      public ::testing::WithParamInterface<std::tuple<transfer_path, seek_width>> {
 protected:
  int seek_unit(std::int64_t offset, std::int32_t from) {
    if (std::get<1>(GetParam()) == seek_width::wide) return seek64(unit, offset, from);
    // The cast loses nothing for the offsets in the table, which are all small.
    return seek(unit, static_cast<std::int32_t>(offset), from);
  }
  std::int64_t tell_unit() {
    if (std::get<1>(GetParam()) == seek_width::wide) return tell64(unit);
    return tell(unit);
  }

  // One step on the unit and on the model: the same status either way.
  void step(const std::string& token, file_model& model) {
    const char kind = token[0];
    const std::string argument = token.substr(1);
    switch (kind) {
      case 'S':
      case 'C':
      case 'E': {
        const int from = kind == 'S' ? SEEK_SET : kind == 'C' ? SEEK_CUR : SEEK_END;
        const std::int64_t offset = std::stoll(argument);
        // A refused seek must be refused by both with the same code. In "S1 Px C-5 Py" the
        // position is 2, so -3 is refused and y lands at 2.
        EXPECT_EQ(seek_unit(offset, from), model.seek(offset, from));
        break;
      }
      case 'P':
        // Fatal, because the model would go on without the character and every later step would
        // then disagree.
        ASSERT_EQ(put(unit, argument[0]), 0);
        model.put(argument[0]);
        break;
      case 'R':
        ASSERT_EQ(write_text(unit, argument), 0);
        model.put_record(argument);
        break;
      case 'G': {
        // Both start at zero, so the comparison also holds where neither side stores a character.
        char got = 0;
        char expected = 0;
        EXPECT_EQ(get(unit, got), model.get(expected));
        EXPECT_EQ(got, expected);
        break;
      }
      case 'F':
        // The model has no counterpart: a flush may change neither the position nor the resulting
        // bytes.
        ASSERT_EQ(flush(unit), 0);
        break;
      default:
        FAIL() << "no step " << token;
    }
  }
};

TEST_P(RelativeSeeks, LandWhereThePositionSays) {
  for (const seek_sequence& sequence : seek_sequences) {
    SCOPED_TRACE(std::string("\"") + sequence.initial + "\" then " + sequence.steps);
    write_file(file("model"), sequence.initial);
    ASSERT_EQ(connect("model", access_mode::read_write, std::get<0>(GetParam())), 0);
    file_model model{sequence.initial};
    std::istringstream steps(sequence.steps);
    for (std::string token; steps >> token;) {
      SCOPED_TRACE(token);
      // A fatal failure in step returns only from step; this check ends the test as well.
      ASSERT_NO_FATAL_FAILURE(step(token, model));
      EXPECT_EQ(tell_unit(), model.position);
    }
    // Disconnecting first brings pending output into the file before it is compared, and frees the
    // unit number for the next row.
    ASSERT_EQ(qelrt::disconnect(unit), 0);
    EXPECT_EQ(contents(file("model")), model.image);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothPathsAndWidths, RelativeSeeks,
    ::testing::Combine(::testing::Values(transfer_path::stream, transfer_path::descriptor),
                       ::testing::Values(seek_width::narrow, seek_width::wide)),
    [](const ::testing::TestParamInfo<std::tuple<transfer_path, seek_width>>& kind) {
      // GoogleTest requires unique names of letters, digits and underscores; this gives, for
      // example, "stream_fseeko64".
      return std::string(std::get<0>(kind.param) == transfer_path::stream ? "stream"
                                                                          : "descriptor") +
             (std::get<1>(kind.param) == seek_width::wide ? "_fseeko64" : "_fseek");
    });

// Beyond 2 GiB: a sparse file of 3 GiB.
class LargeFile : public PathTest {
 protected:
  // Widened before the shift, since 3 << 30 does not fit a 32-bit int.
  static constexpr std::int64_t size = std::int64_t{3} << 30;
  static constexpr std::int64_t largest_32 = std::numeric_limits<std::int32_t>::max();

  void SetUp() override {
    // truncate64 does not create a file, so when it fails make_sparse creates one and extends it.
    ASSERT_EQ(truncate64(file("sparse").c_str(), size) == 0 || make_sparse(), true);
    ASSERT_EQ(connect("sparse", access_mode::read_write), 0);
  }

  // Extending by truncation writes no data; the added range is a hole that reads as zeros.
  bool make_sparse() {
    const int fd = open(file("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    close(fd);
    return truncate64(file("sparse").c_str(), size) == 0;
  }
};

TEST_P(LargeFile, WideFormsReachBeyond2GiBWhereTheNarrowOnesFailWithEoverflow) {
  const std::int64_t beyond = largest_32 + 11;
  ASSERT_EQ(seek64(unit, beyond, SEEK_SET), 0);
  EXPECT_EQ(tell64(unit), beyond);
  errno = 0;
  EXPECT_EQ(tell(unit), -EOVERFLOW);
  EXPECT_EQ(errno, EOVERFLOW);
  // Any value but zero, so that the check for '\0' proves the hole was read.
  char ch = 'k';
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '\0');
  EXPECT_EQ(tell64(unit), beyond + 1);
  // A put straight after a get, with no seek between: z must land at beyond + 1, not past whatever
  // was read ahead.
  ASSERT_EQ(put(unit, 'z'), 0);
  EXPECT_EQ(tell64(unit), beyond + 2);
  ASSERT_EQ(seek64(unit, beyond + 1, SEEK_SET), 0);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'z');
  EXPECT_EQ(seek64(unit, -1, SEEK_END), 0);
  EXPECT_EQ(tell64(unit), size - 1);
}

TEST_P(LargeFile, NarrowSeekPastTheLimitFailsAndLeavesThePosition) {
  ASSERT_EQ(seek(unit, static_cast<std::int32_t>(largest_32), SEEK_SET), 0);
  EXPECT_EQ(tell(unit), largest_32);
  errno = 0;
  EXPECT_EQ(seek(unit, 1, SEEK_CUR), EOVERFLOW);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_EQ(tell(unit), largest_32);
  // The end is at 3 GiB, which the narrow form cannot report. The wide tell then shows that the
  // unit did not move, rather than moved and reported an error.
  EXPECT_EQ(seek(unit, 0, SEEK_END), EOVERFLOW);
  EXPECT_EQ(tell64(unit), largest_32);
  ASSERT_EQ(seek(unit, 0, SEEK_SET), 0);
  EXPECT_EQ(tell(unit), 0);
}

TEST_P(LargeFile, NarrowTellOfPendingOutputPastTheLimitFails) {
  ASSERT_EQ(seek(unit, static_cast<std::int32_t>(largest_32 - 2), SEEK_SET), 0);
  // Five bytes from 2147483645 make 2147483650, three past the limit, though the seek itself was
  // within it.
  ASSERT_EQ(write_text(unit, "abcd"), 0);  // pending: the logical position passes the limit
  EXPECT_EQ(tell(unit), -EOVERFLOW);
  EXPECT_EQ(tell64(unit), largest_32 + 3);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, LargeFile,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

TEST_F(UnitTest, PositioningFailuresFollowTheTable) {
  const std::int32_t negative = -1;
  const std::int32_t offset = 0, from = 0;
  const std::int64_t offset64 = 0;
  errno = 0;
  EXPECT_EQ(fseek_(&negative, &offset, &from), 1001);
  EXPECT_EQ(errno, 1001);
  EXPECT_EQ(fseeko64_(&negative, &offset64, &from), 1001);
  EXPECT_EQ(ftell_(&negative), -1001);
  EXPECT_EQ(ftello64_(&negative), -1001);

  errno = 0;
  // Nothing has been connected to the unit yet in this test, hence EBADF.
  EXPECT_EQ(seek(unit, 0, 0), EBADF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(seek64(unit, 0, 0), EBADF);
  errno = 0;
  EXPECT_EQ(tell(unit), -EBADF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(tell64(unit), -EBADF);

  qelrt::testing::fail_lookups(1044);
  EXPECT_EQ(seek(unit, 0, 0), 1044);
  EXPECT_EQ(seek64(unit, 0, 0), 1044);
  EXPECT_EQ(tell(unit), -1044);
  errno = 0;
  EXPECT_EQ(tell64(unit), -1044);
  EXPECT_EQ(errno, 1044);
  qelrt::testing::fail_lookups(0);

  qelrt::testing::forget_initialisation();
  qelrt::testing::fail_next_initialisation(1077);
  EXPECT_EQ(tell(unit), -1077);
  // Armed again for the second call, which meets it without another forget_initialisation: a
  // failed initialisation is tried again on the next call.
  qelrt::testing::fail_next_initialisation(1077);
  EXPECT_EQ(seek64(unit, 0, 0), 1077);
  EXPECT_EQ(errno, 1077);

  ASSERT_EQ(connect("out", access_mode::write, transfer_path::descriptor), 0);
  ASSERT_EQ(write_text(unit, "pending"), 0);
  qelrt::testing::fail_flushes(1099);
  errno = 0;
  EXPECT_EQ(seek(unit, 0, 0), 1099);
  EXPECT_EQ(errno, 1099);
  // Unlike a move refused by the host, a failed flush leaves the unit writing, with its eight
  // bytes still counted by the tell below.
  EXPECT_NE(state_of(unit) & unit_writing, 0u);
  EXPECT_EQ(tell(unit), 8);  // ftell_ flushes nothing, so the fault is not met
  qelrt::testing::fail_flushes(0);
}

}  // namespace

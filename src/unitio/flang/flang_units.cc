#include "unitio/flang/flang_units.h"

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <string_view>

#include "frame/runtime.h"
#include "frame/status.h"
#include "unitio/flang/flang_runtime.h"
#include "unitio/unit_protocol.h"

namespace {

// Whether flang's statements that transfer characters are in the process.
bool flang_transfers() {
  return _FortranAioBeginExternalFormattedOutput != nullptr &&
         _FortranAioBeginExternalFormattedInput != nullptr && _FortranAioSetAdvance != nullptr &&
         _FortranAioOutputAscii != nullptr && _FortranAioInputAscii != nullptr && flang_program();
}

constexpr char write_format[] = "(A)";
constexpr char read_format[] = "(A1)";
constexpr char no_advance[] = "NO";

// What the character routines answer for a unit without passing a
// character: not open here, the number to refuse it with, or 0 for CH of
// length 0, which holds none; nothing when a character may pass in the
// direction asked.
std::optional<unit_outcome> no_transfer(std::int32_t unit, bool writing, hidden_length ch_len) {
  if (!flang_transfers()) return unit_outcome::not_open_here();
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return unit_outcome::not_open_here();
  if (!(writing ? connection.writable : connection.readable))
    return unit_outcome::served(errno_status(writing ? error_not_writable : error_not_readable));
  if (!connection.formatted_records) return unit_outcome::served(errno_status(EBADF));
  if (ch_len <= 0) return unit_outcome::served(0);
  return std::nullopt;
}

// The errno of a statement that failed, reported: the host's, when it set
// one.
int statement_failure(errno_kept& kept) { return kept.failure(errno != 0 ? errno : EIO); }

// Begins the non-advancing formatted WRITE or READ of one character on
// unit, its errors (and, for a READ, its END= and EOR=) handed back; errno
// is cleared, for statement_failure.
flang_statement* begin_transfer(std::int32_t unit, bool writing) {
  errno = 0;
  flang_statement* const statement =
      writing ? _FortranAioBeginExternalFormattedOutput(write_format, sizeof write_format - 1,
                                                        nullptr, unit, nullptr, 0)
              : _FortranAioBeginExternalFormattedInput(read_format, sizeof read_format - 1, nullptr,
                                                       unit, nullptr, 0);
  _FortranAioEnableHandlers(statement, true, true, !writing, !writing, false);
  return statement;
}

void advance_no(flang_statement* statement) {
  _FortranAioSetAdvance(statement, no_advance, sizeof no_advance - 1);
}

// Whether flang's INQUIRE of logical and integer specifiers is in the process.
bool flang_inquires() {
  return flang_program() && _FortranAioInquireLogical != nullptr &&
         _FortranAioInquireInteger64 != nullptr;
}

// Whether flang's statements that position a stream are in the process too.
bool flang_positions() {
  return flang_inquires() && _FortranAioBeginUnformattedInput != nullptr &&
         _FortranAioBeginUnformattedOutput != nullptr && _FortranAioSetPos != nullptr;
}

// What INQUIRE (unit, OPENED=, NAMED=, ACCESS=, POS=, SIZE=) tells of a
// unit; a unit flang does not answer for is not open.
struct flang_place {
  bool opened = false;
  bool named = false;
  bool stream = false;
  bool direct = false;
  std::int64_t next = -1;  // POS=: the next byte, from 1
  std::int64_t size = -1;  // SIZE=: -1 where flang does not know it
};

flang_place place_of(std::int32_t unit) {
  const errno_kept kept;
  flang_statement* const inquiry = begin_flang_statement(_FortranAioBeginInquireUnit, unit);
  flang_place found;
  const bool answered =
      _FortranAioInquireLogical(inquiry, flang_inquiry_keyword("OPENED"), found.opened) &&
      _FortranAioInquireLogical(inquiry, flang_inquiry_keyword("NAMED"), found.named) &&
      _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("POS"), found.next,
                                  sizeof found.next) &&
      _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("SIZE"), found.size,
                                  sizeof found.size);
  const inquired_text access(inquiry, "ACCESS");
  const bool ended = _FortranAioEndIoStatement(inquiry) == 0;
  if (!answered || !ended) return {};
  found.stream = access.value() == "STREAM";
  found.direct = access.value() == "DIRECT";
  return found;
}

// Ends a statement begun with errno cleared: 0, or an error number,
// reported.
int end_statement(flang_statement* statement, errno_kept& kept) {
  const int iostat = _FortranAioEndIoStatement(statement);
  if (iostat == 0) return 0;
  if (iostat > 0 && iostat < flang_own_iostat) return kept.failure(iostat);
  return statement_failure(kept);
}

// Runs an unformatted READ (where the unit can be read) or WRITE with
// POS=position that transfers nothing: it moves the unit and leaves its
// file as it is, also past the end. 0 or an error number.
int move_to(std::int32_t unit, std::int64_t position, bool readable) {
  errno_kept kept;
  errno = 0;
  flang_statement* const statement = readable ? _FortranAioBeginUnformattedInput(unit, nullptr, 0)
                                              : _FortranAioBeginUnformattedOutput(unit, nullptr, 0);
  _FortranAioEnableHandlers(statement, true, true, readable, false, false);
  _FortranAioSetPos(statement, position);
  return end_statement(statement, kept);
}

// Whether flang's own FTELL and FSEEK are in the process, with the
// statements that go round them.
bool flang_own_positions() {
  return _FortranAFtell != nullptr && _FortranAFseek != nullptr && fnum_ != nullptr &&
         _FortranAioBeginRewind != nullptr && flang_inquires();
}

// Calls FTELL or FSEEK with the unit held by an INQUIRE on it, as flang's
// statements hold it: they take no lock, and would race with a statement
// of another thread on the unit.
template <class Call>
auto with_unit_held(std::int32_t unit, Call call) {
  const errno_kept kept;
  flang_statement* const inquiry = begin_flang_statement(_FortranAioBeginInquireUnit, unit);
  const auto result = call();
  _FortranAioEndIoStatement(inquiry);
  return result;
}

// Whether flang's positions on an open unit are its file's: 0, or the
// number to refuse it with. On its preconnected 0, 5 and 6 (neither name
// nor size, as flang_standard_descriptor tells them) they count from where
// the descriptor was when the program began; on a pipe or a terminal they
// count what passed, and FSEEK "moves" the unit over output already
// written. Every unit flang opened with OPEN has a descriptor.
int own_positions_refused(std::int32_t unit, const flang_place& place) {
  if (!place.named && place.size == -1) return EBADF;
  const int descriptor = fnum_(&unit);
  if (descriptor < 0) return EBADF;
  if (lseek(descriptor, 0, SEEK_CUR) == -1) return host_failure();
  return 0;
}

std::int64_t held_position(std::int32_t unit) {
  return with_unit_held(unit, [unit] { return _FortranAFtell(unit); });
}

// Moves the unit to position, from the start of its file: 0 or an error
// number.
int held_move_to(std::int32_t unit, std::int64_t position) {
  const int status = with_unit_held(unit, [unit, position] {
    return _FortranAFseek(unit, position, SEEK_SET, nullptr, 0);
  });
  // Checked beforehand, the position is refused only on a unit closed in
  // between.
  return status == 0 ? 0 : errno_status(EBADF);
}

// A REWIND statement on the unit: 0 or an error number.
int rewind(std::int32_t unit) {
  errno_kept kept;
  errno = 0;
  flang_statement* const statement = _FortranAioBeginRewind(unit, nullptr, 0);
  _FortranAioEnableHandlers(statement, true, true, false, false, false);
  return end_statement(statement, kept);
}

// The target of a seek from base, or minus EINVAL or EOVERFLOW.
std::int64_t seek_target(std::int64_t base, std::int64_t offset, offset_width width) {
  std::int64_t target = 0;
  std::int64_t position = 0;
  if (__builtin_add_overflow(base, offset, &target) || __builtin_add_overflow(target, 1, &position))
    return -EOVERFLOW;
  if (target < 0) return -EINVAL;
  if (width == offset_width::narrow && target > std::numeric_limits<std::int32_t>::max())
    return -EOVERFLOW;
  return target;
}

unit_outcome own_tell(std::int32_t unit, const flang_place& place, offset_width width) {
  if (const int refused = own_positions_refused(unit, place); refused != 0)
    return unit_outcome::served(-errno_status(refused));
  const std::int64_t position = held_position(unit);
  if (position < 0) return unit_outcome::not_open_here();
  return unit_outcome::served(position_in(width, position));
}

// Moves a unit that has flang's own positions, from before: 0 or an error
// number. Every access and form: FSEEK moves the unit, and the program's
// next statement goes on from there (a direct-access one from its REC=).
int own_move(std::int32_t unit, const flang_place& place, const flang_connection& connection,
             std::int64_t before, std::int64_t offset, int from, offset_width width) {
  std::int64_t target =
      from == SEEK_END ? 0 : seek_target(from == SEEK_SET ? 0 : before, offset, width);
  if (target < 0) return errno_status(static_cast<int>(-target));
  // After a WRITE, flang ends a sequential or formatted file where the unit
  // is at its next READ or its CLOSE: moved back by FSEEK alone, it would
  // lose every record beyond. A REWIND ends it where the writing left it,
  // as the program's own REWIND or CLOSE there would (a record half written
  // is ended first); the unit then moves on from the start.
  const bool rewound = connection.writable && !place.direct;
  std::int64_t end = place.size;
  if (rewound) {
    if (const int status = rewind(unit); status != 0) return status;
    end = place_of(unit).size;
  }
  if (from != SEEK_END) return held_move_to(unit, target);
  // No end that flang knows.
  target = end < 0 ? -ESPIPE : seek_target(end, offset, width);
  if (target >= 0) return held_move_to(unit, target);
  // Refused, the unit goes back to where it was.
  if (rewound) held_move_to(unit, before);
  return errno_status(static_cast<int>(-target));
}

unit_outcome own_seek(std::int32_t unit, const flang_place& place, std::int64_t offset, int from,
                      offset_width width) {
  if (const int refused = own_positions_refused(unit, place); refused != 0)
    return unit_outcome::served(errno_status(refused));
  if (!is_seek_origin(from)) return unit_outcome::served(errno_status(EINVAL));
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return unit_outcome::not_open_here();
  const std::int64_t before = held_position(unit);
  if (before < 0) return unit_outcome::not_open_here();
  return unit_outcome::served(own_move(unit, place, connection, before, offset, from, width));
}

// Moves an unformatted stream unit without flang's own FSEEK: 0 or an error
// number.
int stream_move(std::int32_t unit, const flang_place& place, const flang_connection& connection,
                std::int64_t offset, int from, offset_width width) {
  // A formatted stream file has records: after a POS= there, flang's
  // READs take a newline for data or meet the end early, as the unit was
  // before. A formatted WRITE, even one that transfers nothing, ends the
  // file where it leaves the unit.
  if (connection.formatted_records) return errno_status(EBADF);
  if (!is_seek_origin(from)) return errno_status(EINVAL);
  const std::int64_t base = from == SEEK_SET ? 0 : from == SEEK_CUR ? place.next - 1 : place.size;
  // No position, or no end, that flang knows.
  if (base < 0) return errno_status(ESPIPE);
  const std::int64_t target = seek_target(base, offset, width);
  if (target < 0) return errno_status(static_cast<int>(-target));
  return move_to(unit, target + 1, connection.readable);
}

}  // namespace

unit_outcome flang_units::read_character(std::int32_t unit, char* ch, hidden_length ch_len,
                                         end_mark mark) {
  if (const std::optional<unit_outcome> answer = no_transfer(unit, false, ch_len)) return *answer;
  errno_kept kept;
  flang_statement* const statement = begin_transfer(unit, false);
  advance_no(statement);
  char byte = ' ';
  _FortranAioInputAscii(statement, &byte, 1);
  switch (_FortranAioEndIoStatement(statement)) {
    case 0:
      *ch = byte;
      break;
    case flang_end_of_record:
      *ch = '\n';
      break;
    case flang_end_of_file:
      mark_end(ch, mark);
      return unit_outcome::served(end_of_file);
    default:
      mark_end(ch, mark);
      return unit_outcome::served(statement_failure(kept));
  }
  return unit_outcome::served(0);
}

unit_outcome flang_units::write_character(std::int32_t unit, const char* ch, hidden_length ch_len) {
  if (const std::optional<unit_outcome> answer = no_transfer(unit, true, ch_len)) return *answer;
  errno_kept kept;
  flang_statement* const statement = begin_transfer(unit, true);
  // A newline is the end of the record that the characters before it began.
  if (*ch != '\n') {
    advance_no(statement);
    _FortranAioOutputAscii(statement, ch, 1);
  }
  if (_FortranAioEndIoStatement(statement) != 0)
    return unit_outcome::served(statement_failure(kept));
  return unit_outcome::served(0);
}

unit_outcome flang_units::flush(std::int32_t unit) {
  const std::optional<int> status = flang_unit_flush_status(unit);
  if (!status) return unit_outcome::not_open_here();
  return unit_outcome::served(*status != 0 ? errno_status(*status) : 0);
}

// Streams are made for gfortran's units only: none is asked of flang.
unit_outcome flang_units::write_pending(std::int32_t) { return unit_outcome::not_open_here(); }

unit_outcome flang_units::seek(std::int32_t unit, std::int64_t offset, int from,
                               offset_width width) {
  if (!flang_positions()) return unit_outcome::not_open_here();
  const flang_place place = place_of(unit);
  if (!place.opened) return unit_outcome::not_open_here();
  if (flang_own_positions()) return own_seek(unit, place, offset, from, width);
  if (!place.stream) return unit_outcome::served(errno_status(EBADF));
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return unit_outcome::not_open_here();
  return unit_outcome::served(stream_move(unit, place, connection, offset, from, width));
}

unit_outcome flang_units::tell(std::int32_t unit, offset_width width) {
  if (!flang_inquires()) return unit_outcome::not_open_here();
  const flang_place place = place_of(unit);
  if (!place.opened) return unit_outcome::not_open_here();
  if (flang_own_positions()) return own_tell(unit, place, width);
  // flang answers POS= on other units too: a count that no statement of
  // its own takes as a position.
  if (!place.stream || place.next < 1) return unit_outcome::served(-errno_status(EBADF));
  return unit_outcome::served(position_in(width, place.next - 1));
}

// The descriptor of flang's unit 0, 5 or 6 (2, 0 or 1) while it is still
// the one flang preconnected: flang tells the descriptor of no other unit.
unit_outcome flang_units::descriptor(std::int32_t unit) {
  int descriptor = -1;
  switch (unit) {
    case qelrt::standard_error_unit:
      descriptor = STDERR_FILENO;
      break;
    case qelrt::standard_input_unit:
      descriptor = STDIN_FILENO;
      break;
    case qelrt::standard_output_unit:
      descriptor = STDOUT_FILENO;
      break;
    default:
      return unit_outcome::not_open_here();
  }
  if (!flang_inquires()) return unit_outcome::not_open_here();
  // flang's OPEN names every file it connects but a scratch file, and knows
  // the size of every file it opens, a scratch file included: a unit with
  // neither name nor size is still the one on the standard descriptor.
  const flang_place place = place_of(unit);
  if (!place.opened || place.named || place.size != -1) return unit_outcome::not_open_here();
  return unit_outcome::served(descriptor);
}

bool flang_units::present() { return flang_program(); }

bool flang_units::has_open(std::int32_t unit) { return flang_unit_connection(unit).open; }

void flang_units::flush_all() { flush_flang_units(); }

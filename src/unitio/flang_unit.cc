#include "unitio/flang_unit.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "frame/flang_io_api.h"
#include "frame/flang_runtime.h"
#include "frame/status.h"

namespace {

// Whether flang's statements that transfer characters are in the process.
bool flang_transfers() {
  return _FortranAioBeginExternalFormattedOutput != nullptr &&
         _FortranAioBeginExternalFormattedInput != nullptr && _FortranAioSetAdvance != nullptr &&
         _FortranAioOutputAscii != nullptr && _FortranAioInputAscii != nullptr &&
         flang_program();
}

constexpr char write_format[] = "(A)";
constexpr char read_format[] = "(A1)";
constexpr char no_advance[] = "NO";

// The unit as the character routines see it: not_open_there, the number to
// refuse it with, or 0 when a character may pass in the direction asked.
int check_connection(std::int32_t unit, bool writing) {
  if (!flang_transfers()) return not_open_there;
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return not_open_there;
  if (!(writing ? connection.writable : connection.readable))
    return errno_status(writing ? error_not_writable : error_not_readable);
  if (!connection.formatted_records) return errno_status(EBADF);
  return 0;
}

// The errno of a statement that failed: the host's, when it set one.
int statement_failure() { return errno_status(errno != 0 ? errno : EIO); }

// Begins the non-advancing formatted WRITE or READ of one character on
// unit, its errors (and, for a READ, its END= and EOR=) handed back; errno
// is cleared, for statement_failure.
flang_statement* begin_transfer(std::int32_t unit, bool writing) {
  errno = 0;
  flang_statement* const statement =
      writing ? _FortranAioBeginExternalFormattedOutput(write_format, sizeof write_format - 1,
                                                        nullptr, unit, nullptr, 0)
              : _FortranAioBeginExternalFormattedInput(read_format, sizeof read_format - 1,
                                                       nullptr, unit, nullptr, 0);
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
  std::int64_t next = -1;  // POS=: the next byte, from 1
  std::int64_t size = -1;  // SIZE=: -1 where flang does not know it
};

flang_place place_of(std::int32_t unit) {
  const int saved_errno = errno;
  flang_statement* const inquiry = _FortranAioBeginInquireUnit(unit, nullptr, 0);
  // A negative number that is no NEWUNIT would stop the program otherwise.
  _FortranAioEnableHandlers(inquiry, true, false, false, false, false);
  flang_place found;
  char access[16];
  std::memset(access, ' ', sizeof access);
  const bool answered =
      _FortranAioInquireLogical(inquiry, flang_inquiry_keyword("OPENED"), found.opened) &&
      _FortranAioInquireLogical(inquiry, flang_inquiry_keyword("NAMED"), found.named) &&
      _FortranAioInquireCharacter(inquiry, flang_inquiry_keyword("ACCESS"), access,
                                  sizeof access) &&
      _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("POS"), found.next,
                                  sizeof found.next) &&
      _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("SIZE"), found.size,
                                  sizeof found.size);
  const bool ended = _FortranAioEndIoStatement(inquiry) == 0;
  errno = saved_errno;
  if (!answered || !ended) return {};
  const std::string_view text(access, sizeof access);
  found.stream = text.substr(0, text.find_last_not_of(' ') + 1) == "STREAM";
  return found;
}

// Runs an unformatted READ (where the unit can be read) or WRITE with
// POS=position that transfers nothing: it moves the unit and leaves its
// file as it is, also past the end. 0 or an error number.
int move_to(std::int32_t unit, std::int64_t position, bool readable) {
  const int saved_errno = errno;
  errno = 0;
  flang_statement* const statement = readable
                                         ? _FortranAioBeginUnformattedInput(unit, nullptr, 0)
                                         : _FortranAioBeginUnformattedOutput(unit, nullptr, 0);
  _FortranAioEnableHandlers(statement, true, true, readable, false, false);
  _FortranAioSetPos(statement, position);
  const int iostat = _FortranAioEndIoStatement(statement);
  if (iostat == 0) {
    errno = saved_errno;
    return 0;
  }
  if (iostat > 0 && iostat < flang_own_iostat) return errno_status(iostat);
  return statement_failure();
}

}  // namespace

int flang_write_character(std::int32_t unit, const char* ch, hidden_length ch_len) {
  if (const int status = check_connection(unit, true); status != 0) return status;
  if (ch_len <= 0) return 0;
  const int saved_errno = errno;
  flang_statement* const statement = begin_transfer(unit, true);
  // A newline is the end of the record that the characters before it began.
  if (*ch != '\n') {
    advance_no(statement);
    _FortranAioOutputAscii(statement, ch, 1);
  }
  if (_FortranAioEndIoStatement(statement) != 0) return statement_failure();
  errno = saved_errno;
  return 0;
}

int flang_read_character(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark) {
  if (const int status = check_connection(unit, false); status != 0) return status;
  if (ch_len <= 0) return 0;
  const int saved_errno = errno;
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
      errno = saved_errno;
      mark_end(ch, mark);
      return end_of_file;
    default:
      mark_end(ch, mark);
      return statement_failure();
  }
  errno = saved_errno;
  return 0;
}

int flang_standard_descriptor(std::int32_t unit) {
  int descriptor = -1;
  switch (unit) {
    case 0:
      descriptor = STDERR_FILENO;
      break;
    case 5:
      descriptor = STDIN_FILENO;
      break;
    case 6:
      descriptor = STDOUT_FILENO;
      break;
    default:
      return -1;
  }
  if (!flang_inquires()) return -1;
  // flang's OPEN names every file it connects but a scratch file, and knows
  // the size of every file it opens, a scratch file included: a unit with
  // neither name nor size is still the one on the standard descriptor.
  const flang_place place = place_of(unit);
  if (!place.opened || place.named || place.size != -1) return -1;
  return descriptor;
}

std::int64_t flang_tell(std::int32_t unit, offset_width width) {
  if (!flang_inquires()) return not_open_there;
  const flang_place place = place_of(unit);
  if (!place.opened) return not_open_there;
  // flang answers POS= on other units too: a count that no statement of
  // its own takes as a position.
  if (!place.stream || place.next < 1) return -errno_status(EBADF);
  const std::int64_t position = place.next - 1;
  if (width == offset_width::narrow && position > std::numeric_limits<std::int32_t>::max())
    return -errno_status(EOVERFLOW);
  return position;
}

int flang_seek(std::int32_t unit, std::int64_t offset, int from, offset_width width) {
  if (!flang_positions()) return not_open_there;
  const flang_place place = place_of(unit);
  if (!place.opened) return not_open_there;
  if (!place.stream) return errno_status(EBADF);
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return not_open_there;
  // A formatted stream file has records: after a POS= there, flang's
  // READs take a newline for data or meet the end early, as the unit was
  // before. A formatted WRITE, even one that transfers nothing, ends the
  // file where it leaves the unit.
  if (connection.formatted_records) return errno_status(EBADF);
  if (!is_seek_origin(from)) return errno_status(EINVAL);
  const std::int64_t base = from == SEEK_SET ? 0 : from == SEEK_CUR ? place.next - 1 : place.size;
  // No position, or no end, that flang knows.
  if (base < 0) return errno_status(ESPIPE);
  std::int64_t target = 0;
  std::int64_t position = 0;
  if (__builtin_add_overflow(base, offset, &target) || __builtin_add_overflow(target, 1, &position))
    return errno_status(EOVERFLOW);
  if (target < 0) return errno_status(EINVAL);
  if (width == offset_width::narrow && target > std::numeric_limits<std::int32_t>::max())
    return errno_status(EOVERFLOW);
  return move_to(unit, position, connection.readable);
}

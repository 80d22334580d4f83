#include "unitio/flang_unit.h"

#include <cerrno>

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

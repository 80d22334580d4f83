#include "unitio/flang/flang_units.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "frame/runtime.h"
#include "frame/status.h"
#include "unitio/flang/flang_runtime.h"
#include "unitio/unit_protocol.h"

namespace {

// Whether flang's statements that transfer characters are in the process.
// Asked once: the weak references are bound when libqel is loaded.
bool flang_transfers() {
  return found_once<[] {
    return _FortranAioBeginExternalFormattedOutput != nullptr &&
           _FortranAioBeginExternalFormattedInput != nullptr && _FortranAioSetAdvance != nullptr &&
           _FortranAioInputAscii != nullptr && _FortranAioInquireInteger64 != nullptr &&
           flang_program();
  }>();
}

// The format of a character item, in either direction.
constexpr std::string_view item_format = "(A)";
constexpr char no_advance[] = "NO";

// Whether flang's unformatted transfers of an item are in the process too.
bool flang_byte_transfers() {
  return found_once<[] {
    return _FortranAioBeginUnformattedOutput != nullptr &&
           _FortranAioBeginUnformattedInput != nullptr && _FortranAioOutputDescriptor != nullptr &&
           _FortranAioInputDescriptor != nullptr;
  }>();
}

// RECL= of a unit connected for stream access.
constexpr std::int64_t stream_record_length = -2;

// How a unit is connected, as far as the character routines ask: not_open
// for a unit flang does not have open, or an INQUIRE flang refused;
// not_direct for a sequential or stream unit not told apart.
enum class flang_access { not_open, not_direct, sequential, stream, direct };

// INQUIRE (unit, NEXTREC=), the one question of the character routines
// before their transfer (an integer costs flang less than ACCESS='s text),
// and RECL= with it when with_stream asks sequential and stream apart. The
// unit is open, so the transfer cannot open a unit number that no OPEN
// named (as fort.N). A direct-access unit takes no transfer at all: even
// one flang refuses writes a record there. NEXTREC= is 0 on a sequential
// or stream unit, the next record (from 1) on a direct-access one, -1 on a
// unit not open; RECL= is -2 on a stream unit. An INQUIRE moves no file:
// errno stays as it was.
[[gnu::always_inline]] inline flang_access access_of(std::int32_t unit, bool with_stream) {
  flang_statement* const inquiry = begin_inquiry(unit);
  std::int64_t next_record = -1;
  std::int64_t record_length = 0;
  const bool answered =
      _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("NEXTREC"), next_record,
                                  sizeof next_record) &&
      (!with_stream || _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("RECL"),
                                                   record_length, sizeof record_length));
  if (_FortranAioEndIoStatement(inquiry) != 0 || !answered || next_record < 0)
    return flang_access::not_open;
  if (next_record > 0) return flang_access::direct;
  if (!with_stream) return flang_access::not_direct;
  return record_length == stream_record_length ? flang_access::stream : flang_access::sequential;
}

// INQUIRE (unit, POS=), the one question of ftell_: the next byte, from 1,
// or -1 where flang does not have the unit open (or knows no position for
// it).
std::int64_t next_byte_of(std::int32_t unit) {
  flang_statement* const inquiry = begin_inquiry(unit);
  std::int64_t next = -1;
  const bool answered =
      _FortranAioInquireInteger64(inquiry, flang_inquiry_keyword("POS"), next, sizeof next);
  if (_FortranAioEndIoStatement(inquiry) != 0 || !answered) return -1;
  return next;
}

// The stream units last seen unformatted, by unit number. Only a guess: a
// transfer in the other form fails before it moves anything, and is then
// made in the right one, so a unit closed and opened again in the other
// form costs one failed statement and starts clean.
class unformatted_streams {
 public:
  static bool guessed(std::int32_t unit) {
    return slot(unit).load(std::memory_order_relaxed) == mark(unit);
  }
  static void seen(std::int32_t unit, bool unformatted) {
    std::atomic<std::int32_t>& held = slot(unit);
    if (unformatted) {
      held.store(mark(unit), std::memory_order_relaxed);
    } else {
      std::int32_t expected = mark(unit);
      held.compare_exchange_strong(expected, 0, std::memory_order_relaxed);
    }
  }

 private:
  static constexpr std::size_t slots = 64;
  // Never 0, the mark of an empty slot: -1 is no unit of flang's (its
  // NEWUNIT numbers begin at -2). 32 bits, which every host's atomics hold.
  static std::int32_t mark(std::int32_t unit) { return ~unit; }
  static std::atomic<std::int32_t>& slot(std::int32_t unit) {
    return table_[static_cast<std::uint32_t>(unit) % slots];
  }
  static inline std::atomic<std::int32_t> table_[slots] = {};
};

// What the character routines answer for an open unit without passing a
// character: the number to refuse it with, or 0 for CH of length 0, which
// holds none; nothing when a character may pass in the direction asked.
std::optional<int> no_transfer(const flang_connection& connection, bool writing,
                               hidden_length ch_len) {
  if (!(writing ? connection.writable : connection.readable))
    return errno_status(writing ? error_not_writable : error_not_readable);
  if (!connection.formatted_records && !connection.unformatted_stream) return errno_status(EBADF);
  if (ch_len <= 0) return 0;
  return std::nullopt;
}

// The errno of a statement that failed, reported: the host's, when it set
// one.
int statement_failure(errno_kept& kept) { return kept.failure(errno != 0 ? errno : EIO); }

// Begins the formatted WRITE or READ of one character on unit (with format),
// or the unformatted one, its errors (and, for a READ, its END= and EOR=)
// handed back.
[[gnu::always_inline]] inline flang_statement* begin_transfer(
    std::int32_t unit, bool writing, bool formatted, std::string_view format = item_format) {
  flang_statement* statement = nullptr;
  if (!formatted)
    statement = writing ? _FortranAioBeginUnformattedOutput(unit, nullptr, 0)
                        : _FortranAioBeginUnformattedInput(unit, nullptr, 0);
  else if (writing)
    statement = _FortranAioBeginExternalFormattedOutput(format.data(), format.size(), nullptr, unit,
                                                        nullptr, 0);
  else
    statement = _FortranAioBeginExternalFormattedInput(format.data(), format.size(), nullptr, unit,
                                                       nullptr, 0);
  _FortranAioEnableHandlers(statement, true, true, !writing, !writing, false);
  return statement;
}

// The format of a formatted WRITE of one character that is the character
// itself, quoted (a quote doubled): the statement then has no item for
// flang to edit, which takes it a tenth to a quarter less time than (A)
// and the item, and writes the same byte.
class character_format {
 public:
  explicit character_format(char ch) : text_{'(', '\'', ch, '\'', ')', ')'} {
    if (ch == '\'') text_[3] = '\'', text_[4] = '\'', length_ = sizeof text_;
  }
  std::string_view text() const { return {text_, length_}; }

 private:
  char text_[6];
  std::size_t length_ = sizeof text_ - 1;
};

[[gnu::always_inline]] inline void advance_no(flang_statement* statement) {
  _FortranAioSetAdvance(statement, no_advance, sizeof no_advance - 1);
}

// One character's READ: flang's IOSTAT, the character in byte when 0. A
// formatted record ends in a newline.
[[gnu::always_inline]] inline int read_one(std::int32_t unit, bool formatted, char& byte) {
  flang_statement* const statement = begin_transfer(unit, false, formatted);
  if (formatted) {
    advance_no(statement);
    _FortranAioInputAscii(statement, &byte, 1);
  } else {
    _FortranAioInputDescriptor(statement, flang_item{&byte});
  }
  const int iostat = _FortranAioEndIoStatement(statement);
  if (iostat != flang_end_of_record) return iostat;
  byte = '\n';
  return 0;
}

// One character's WRITE: flang's IOSTAT. A newline on a formatted unit is
// the end of the record that the characters before it began.
[[gnu::always_inline]] inline int write_one(std::int32_t unit, bool formatted, const char* ch) {
  if (!formatted) {
    flang_statement* const statement = begin_transfer(unit, true, false);
    char byte = *ch;
    _FortranAioOutputDescriptor(statement, flang_item{&byte});
    return _FortranAioEndIoStatement(statement);
  }
  // A WRITE of no item that advances.
  if (*ch == '\n') return _FortranAioEndIoStatement(begin_transfer(unit, true, true));
  // flang reads the format as the statement goes: it outlives the statement.
  const character_format format(*ch);
  flang_statement* const statement = begin_transfer(unit, true, true, format.text());
  advance_no(statement);
  return _FortranAioEndIoStatement(statement);
}

// The rest of a transfer whose first try, in the form formatted, gave
// iostat: a transfer refused for its form is made in the other on a
// stream unit, and the form it went through is noted where the guess was
// wrong. Out of line: the common case never comes here.
template <class Transfer>
[[gnu::noinline]] int retried(std::int32_t unit, Transfer transfer, flang_access access,
                              bool guessed_formatted, bool formatted, int iostat) {
  const bool other_form =
      iostat == flang_formatted_on_unformatted || iostat == flang_unformatted_on_formatted;
  if (other_form && access == flang_access::not_direct && flang_byte_transfers())
    access = access_of(unit, true);
  if (other_form && access == flang_access::stream) {
    formatted = !formatted;
    iostat = transfer(formatted);
  }
  // Only a guess that was wrong is written: the table stays shared.
  if (iostat <= 0 && formatted != guessed_formatted) unformatted_streams::seen(unit, !formatted);
  return iostat;
}

// Passes one character: on a sequential unit formatted, on a stream unit
// in the form it was last seen in; a transfer refused for its form (which
// fails before it moves anything) is made in the other. Flang's IOSTAT, or
// nothing for a unit flang does not have open. Sequential unformatted and
// direct-access units are refused, and the refusal says why: an
// unformatted statement on a sequential unit, even one flang refuses,
// ends its file there, so none is made before the unit is known to be a
// stream. Inline, with the statements it makes: a character costs one
// INQUIRE and its transfer, and little beside them.
template <class Transfer>
[[gnu::always_inline]] inline std::optional<int> transfer_one(std::int32_t unit,
                                                              Transfer transfer) {
  const bool guessed_formatted = !unformatted_streams::guessed(unit) || !flang_byte_transfers();
  const flang_access access = access_of(unit, !guessed_formatted);
  if (access == flang_access::not_open) return std::nullopt;
  if (access == flang_access::direct) return flang_own_iostat;
  const bool formatted = access != flang_access::stream;
  const int iostat = transfer(formatted);
  if (iostat == 0 && formatted == guessed_formatted) [[likely]]
    return 0;
  return retried(unit, transfer, access, guessed_formatted, formatted, iostat);
}

// A statement that failed: the host's error number where flang gives one,
// else EIO (flang's own numbers say no more than that it failed), reported.
int failure_of(int iostat) {
  return errno_status(iostat > 0 && iostat < flang_own_iostat ? iostat : EIO);
}

// Why the unit passes no character in that direction (1028, 1029 or EBADF),
// or status when it may; not open here when flang closed it meanwhile.
unit_outcome refused_or_not_open(std::int32_t unit, bool writing, hidden_length ch_len,
                                 int status) {
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return unit_outcome::not_open_here();
  if (const std::optional<int> refused = no_transfer(connection, writing, ch_len))
    return unit_outcome::served(*refused);
  return unit_outcome::served(status);
}

// Whether flang's INQUIRE of logical and integer specifiers is in the process.
bool flang_inquires() {
  return found_once<[] {
    return flang_program() && _FortranAioInquireLogical != nullptr &&
           _FortranAioInquireInteger64 != nullptr;
  }>();
}

// Whether flang's statements that position a stream are in the process too.
bool flang_positions() {
  return found_once<[] {
    return flang_inquires() && _FortranAioBeginUnformattedInput != nullptr &&
           _FortranAioBeginUnformattedOutput != nullptr && _FortranAioSetPos != nullptr;
  }>();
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
  flang_statement* const inquiry = begin_inquiry(unit);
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

// Whether flang's positions are those of a file: on its preconnected 0, 5
// and 6 (neither name nor size, as flang_standard_descriptor tells them)
// they count what passed since the program began.
bool has_file_positions(const flang_place& place) { return place.named || place.size != -1; }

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
  return found_once<[] {
    return _FortranAFtell != nullptr && _FortranAFseek != nullptr && fnum_ != nullptr &&
           _FortranAioBeginRewind != nullptr && flang_inquires();
  }>();
}

// Calls FTELL or FSEEK with the unit held by an INQUIRE on it, as flang's
// statements hold it: they take no lock, and would race with a statement
// of another thread on the unit.
template <class Call>
auto with_unit_held(std::int32_t unit, Call call) {
  const errno_kept kept;
  flang_statement* const inquiry = begin_inquiry(unit);
  const auto result = call();
  _FortranAioEndIoStatement(inquiry);
  return result;
}

// Whether flang's positions on an open unit are its file's: 0, or the
// number to refuse it with. On a pipe or a terminal they count what passed, and FSEEK "moves" the
// unit over output already written. Every unit flang opened with OPEN has a descriptor.
int own_positions_refused(std::int32_t unit, const flang_place& place) {
  if (!has_file_positions(place)) return EBADF;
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

// The target of a seek on a unit whose position and end flang tells, or
// minus the error number.
std::int64_t target_of(const flang_place& place, std::int64_t offset, int from,
                       offset_width width) {
  if (!is_seek_origin(from)) return -EINVAL;
  const std::int64_t base = from == SEEK_SET ? 0 : from == SEEK_CUR ? place.next - 1 : place.size;
  // No position, or no end, that flang knows.
  if (base < 0) return -ESPIPE;
  return seek_target(base, offset, width);
}

// Moves an unformatted stream unit without flang's own FSEEK: 0 or an
// error number. The program's own READ with POS= moves it (or, on a unit
// open only for writing, its WRITE), one that transfers nothing and leaves
// the file as it is.
int stream_move(std::int32_t unit, const flang_place& place, const flang_connection& connection,
                std::int64_t offset, int from, offset_width width) {
  const std::int64_t target = target_of(place, offset, from, width);
  if (target < 0) return errno_status(static_cast<int>(-target));
  return move_to(unit, target + 1, connection.readable);
}

// A statement of no items on the unit (REWIND, BACKSPACE, a formatted READ
// that skips a record): flang's IOSTAT, errno as it was.
int statement_of_no_items(std::int32_t unit, flang_statement* (*begin)(int, const char*, int)) {
  const errno_kept kept;
  flang_statement* const statement = begin(unit, nullptr, 0);
  _FortranAioEnableHandlers(statement, true, true, true, false, false);
  return _FortranAioEndIoStatement(statement);
}

flang_statement* begin_record_skip(int unit, const char*, int) {
  return _FortranAioBeginExternalFormattedInput(item_format.data(), item_format.size(), nullptr,
                                                unit, nullptr, 0);
}

// Moves a formatted sequential unit to the end of its file, as the
// program's own statements would: REWIND, READs that skip every record up
// to END, then BACKSPACE over the end of the file. 0 or an error number.
int sequential_move_to_end(std::int32_t unit) {
  if (const int status = rewind(unit); status != 0) return status;
  int iostat = 0;
  while ((iostat = statement_of_no_items(unit, begin_record_skip)) == 0) {
  }
  if (iostat != flang_end_of_file) return failure_of(iostat);
  iostat = statement_of_no_items(unit, _FortranAioBeginBackspace);
  return iostat == 0 ? 0 : failure_of(iostat);
}

// Moves a unit with records, sequential or formatted stream, without
// flang's own FSEEK: 0 or an error number. What its records allow: to the
// start (a REWIND), where it is (nothing moves), and, when sequential,
// formatted and open for reading, to the end. Any other move is refused
// with flang_no_such_move, the unit where it was. A POS= does not serve a
// formatted stream: after one, flang-19's next READ meets the end or takes
// a newline for data, and a formatted WRITE, even of nothing, ends the file
// where it leaves the unit.
int record_move(std::int32_t unit, const flang_place& place, const flang_connection& connection,
                std::int64_t offset, int from, offset_width width) {
  if (from == SEEK_END && offset == 0) {
    if (place.stream || !connection.formatted_records || !connection.readable)
      return errno_status(flang_no_such_move);
    return sequential_move_to_end(unit);
  }
  const std::int64_t target = target_of(place, offset, from, width);
  if (target < 0) return errno_status(static_cast<int>(-target));
  if (target == place.next - 1) return 0;
  if (target == 0) return rewind(unit);
  return errno_status(flang_no_such_move);
}

bool is_standard_unit(std::int32_t unit) {
  return unit == qelrt::standard_error_unit || unit == qelrt::standard_input_unit ||
         unit == qelrt::standard_output_unit;
}

}  // namespace

// The two character operations start on a cache line: fgetc_ on a flang
// unit measured 1.23-1.25 of a READ so, 1.31-1.32 with the same
// instructions where the routine happened to land.
__attribute__((aligned(64))) unit_outcome flang_units::read_character(std::int32_t unit, char* ch,
                                                                      hidden_length ch_len,
                                                                      end_mark mark) {
  if (!flang_transfers()) return unit_outcome::not_open_here();
  if (ch_len <= 0) return refused_or_not_open(unit, false, ch_len, 0);
  char byte = ' ';
  const std::optional<int> iostat =
      transfer_one(unit, [unit, &byte](bool formatted) { return read_one(unit, formatted, byte); });
  if (!iostat) return unit_outcome::not_open_here();
  if (*iostat == 0) {
    *ch = byte;
    return unit_outcome::served(0);
  }
  mark_end(ch, mark);
  if (*iostat == flang_end_of_file) return unit_outcome::served(end_of_file);
  return refused_or_not_open(unit, false, ch_len, failure_of(*iostat));
}

__attribute__((aligned(64))) unit_outcome flang_units::write_character(std::int32_t unit,
                                                                       const char* ch,
                                                                       hidden_length ch_len) {
  if (!flang_transfers()) return unit_outcome::not_open_here();
  if (ch_len <= 0) return refused_or_not_open(unit, true, ch_len, 0);
  const std::optional<int> iostat =
      transfer_one(unit, [unit, ch](bool formatted) { return write_one(unit, formatted, ch); });
  if (!iostat) return unit_outcome::not_open_here();
  if (*iostat == 0) return unit_outcome::served(0);
  return refused_or_not_open(unit, true, ch_len, failure_of(*iostat));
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
  if (place.direct || !has_file_positions(place)) return unit_outcome::served(errno_status(EBADF));
  const flang_connection connection = flang_unit_connection(unit);
  if (!connection.open) return unit_outcome::not_open_here();
  if (!place.stream || connection.formatted_records)
    return unit_outcome::served(record_move(unit, place, connection, offset, from, width));
  return unit_outcome::served(stream_move(unit, place, connection, offset, from, width));
}

unit_outcome flang_units::tell(std::int32_t unit, offset_width width) {
  if (!flang_inquires()) return unit_outcome::not_open_here();
  if (flang_own_positions() || is_standard_unit(unit)) {
    const flang_place place = place_of(unit);
    if (!place.opened) return unit_outcome::not_open_here();
    if (flang_own_positions()) return own_tell(unit, place, width);
    if (!has_file_positions(place)) return unit_outcome::served(-errno_status(EBADF));
  }
  // A direct-access unit has one too, where its last record ended.
  const std::int64_t next = next_byte_of(unit);
  if (next < 1) return unit_outcome::not_open_here();
  return unit_outcome::served(position_in(width, next - 1));
}

// The descriptor of a unit: flang's own FNUM tells it where the program has
// it (flang-22, when it calls one of the intrinsics that live with it);
// else only that of unit 0, 5 or 6 (2, 0 or 1) while it is still the one
// flang preconnected.
unit_outcome flang_units::descriptor(std::int32_t unit) {
  if (!flang_inquires()) return unit_outcome::not_open_here();
  if (fnum_ != nullptr) {
    if (!place_of(unit).opened) return unit_outcome::not_open_here();
    const int descriptor = with_unit_held(unit, [&unit] { return fnum_(&unit); });
    return descriptor < 0 ? unit_outcome::not_open_here() : unit_outcome::served(descriptor);
  }
  if (!is_standard_unit(unit)) return unit_outcome::not_open_here();
  // flang's OPEN names every file it connects but a scratch file, and knows
  // the size of every file it opens, a scratch file included: a unit with
  // neither name nor size is still the one on the standard descriptor.
  const flang_place place = place_of(unit);
  if (!place.opened || has_file_positions(place)) return unit_outcome::not_open_here();
  return unit_outcome::served(unit == qelrt::standard_input_unit    ? STDIN_FILENO
                              : unit == qelrt::standard_output_unit ? STDOUT_FILENO
                                                                    : STDERR_FILENO);
}

// The file's name as the OPEN gave it, INQUIRE NAME=: 1 when name holds it
// (NUL-terminated), not open here when flang has no name for the unit or it
// does not fit.
unit_outcome flang_units::file_name(std::int32_t unit, char* name, std::size_t size) {
  if (!flang_inquires() || size == 0) return unit_outcome::not_open_here();
  const errno_kept kept;
  bool named = false;
  std::memset(name, ' ', size);
  flang_statement* const inquiry = begin_inquiry(unit);
  const bool answered =
      _FortranAioInquireLogical(inquiry, flang_inquiry_keyword("NAMED"), named) && named &&
      _FortranAioInquireCharacter(inquiry, flang_inquiry_keyword("NAME"), name, size);
  if (_FortranAioEndIoStatement(inquiry) != 0 || !answered) return unit_outcome::not_open_here();
  // Blank-padded; the last byte must be a blank to leave room for the NUL.
  std::size_t length = size;
  while (length > 0 && name[length - 1] == ' ') --length;
  if (length == 0 || length == size) return unit_outcome::not_open_here();
  name[length] = '\0';
  return unit_outcome::served(1);
}

bool flang_units::present() { return flang_program(); }

bool flang_units::has_open(std::int32_t unit) { return flang_unit_connection(unit).open; }

void flang_units::flush_all() { flush_flang_units(); }

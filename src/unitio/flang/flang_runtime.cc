#include "unitio/flang/flang_runtime.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

#include "frame/runtime.h"
#include "frame/status.h"

namespace {

constexpr std::int32_t standard_error = qelrt::standard_error_unit;
constexpr std::int32_t standard_input = qelrt::standard_input_unit;
constexpr std::int32_t standard_output = qelrt::standard_output_unit;
constexpr std::int32_t highest_numbered_unit = 999;
constexpr std::int32_t first_new_unit = -2;

// INQUIRE (unit, ACTION=, FORM=, ACCESS=); ACTION= is UNDEFINED for a unit
// not open, and then nothing more is asked.
flang_connection connection_of(std::int32_t unit, bool with_form) {
  flang_connection found;
  flang_statement* const inquiry = begin_inquiry(unit);
  // READ, WRITE, READWRITE or UNDEFINED: five letters tell them apart.
  char action[5] = {' ', ' ', ' ', ' ', ' '};
  if (!_FortranAioInquireCharacter(inquiry, flang_inquiry_keyword("ACTION"), action, sizeof action))
    action[0] = ' ';
  const std::string_view told(action, sizeof action);
  found.readable = told == "READ " || told == "READW";
  found.writable = told == "WRITE" || told == "READW";
  if (with_form && (found.readable || found.writable)) {
    const inquired_text form(inquiry, "FORM");
    const inquired_text access(inquiry, "ACCESS");
    found.formatted_records = form.value() == "FORMATTED" && access.value() != "DIRECT";
    found.unformatted_stream = form.value() == "UNFORMATTED" && access.value() == "STREAM";
  }
  if (_FortranAioEndIoStatement(inquiry) != 0) return {};
  found.open = found.readable || found.writable;
  return found;
}

// The FLUSH statement's IOSTAT: 0, the host's error number of the write
// that failed, or one of flang's own.
int flush(std::int32_t unit) {
  return _FortranAioEndIoStatement(begin_flang_statement(_FortranAioBeginFlush, unit));
}

bool flush_if_open(std::int32_t unit) {
  const flang_connection found = connection_of(unit, false);
  if (found.writable) flush(unit);
  return found.open;
}

}  // namespace

flang_statement* begin_flang_statement(flang_statement* (*statement)(int, const char*, int),
                                       std::int32_t unit) {
  flang_statement* const begun = statement(unit, nullptr, 0);
  _FortranAioEnableHandlers(begun, true, false, false, false, false);
  return begun;
}

inquired_text::inquired_text(flang_statement* inquiry, std::string_view keyword) {
  std::memset(text_, ' ', sizeof text_);
  if (!_FortranAioInquireCharacter(inquiry, flang_inquiry_keyword(keyword), text_, sizeof text_))
    std::memset(text_, ' ', sizeof text_);
}

std::string_view inquired_text::value() const {
  const std::string_view text(text_, sizeof text_);
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

flang_connection flang_unit_connection(std::int32_t unit) {
  if (!flang_program()) return {};
  const errno_kept kept;
  return connection_of(unit, true);
}

// flang's flush writes files and may set errno; the callers' errno is theirs.
bool flush_flang_unit(std::int32_t unit) {
  if (!flang_program()) return false;
  const errno_kept kept;
  return flush_if_open(unit);
}

std::optional<int> flang_unit_flush_status(std::int32_t unit) {
  if (!flang_program()) return std::nullopt;
  const errno_kept kept;
  const flang_connection found = connection_of(unit, false);
  if (!found.open) return std::nullopt;
  if (!found.writable) return 0;
  const int iostat = flush(unit);
  if (iostat == 0) return 0;
  // flang's own numbers say no more than that the write failed.
  return iostat > 0 && iostat < flang_own_iostat ? iostat : EIO;
}

bool flang_unit_walk::next(std::int32_t& unit) {
  switch (last_) {
    case none:
      unit = standard_output;
      break;
    case standard_output:
      unit = standard_error;
      break;
    case standard_error:
      unit = 1;
      break;
    // Standard input is passed over: an INQUIRE waits for a READ that
    // another thread has begun on it, for as long as the terminal has
    // nothing to say.
    case standard_input - 1:
      unit = standard_output + 1;
      break;
    case highest_numbered_unit:
      unit = first_new_unit;
      break;
    default:
      if (last_ > 0) {
        unit = last_ + 1;
        break;
      }
      if (not_open_ >= new_unit_run_not_open || last_ == std::numeric_limits<std::int32_t>::min())
        return false;
      unit = last_ - 1;
  }
  last_ = unit;
  return true;
}

void flang_unit_walk::visited(bool open) {
  if (last_ < 0) not_open_ = open ? 0 : not_open_ + 1;
}

flang_unit_walk flang_unit_walk::after(std::int32_t unit) {
  flang_unit_walk walk;
  walk.last_ = unit;
  return walk;
}

void flush_flang_units() {
  if (!flang_program()) return;
  const errno_kept kept;
  std::int32_t unit = 0;
  for (flang_unit_walk walk; walk.next(unit);) walk.visited(flush_if_open(unit));
}

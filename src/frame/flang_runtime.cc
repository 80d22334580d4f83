#include "frame/flang_runtime.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

// flang's state for one I/O statement, opaque here.
struct flang_statement;

// flang's I/O statement entry points (its public io-api.h), referenced
// weakly: null where the process has no flang runtime.
extern "C" {
[[gnu::weak]] flang_statement* _FortranAioBeginInquireUnit(int unit, const char* source_file,
                                                           int source_line);
[[gnu::weak]] flang_statement* _FortranAioBeginFlush(int unit, const char* source_file,
                                                     int source_line);
[[gnu::weak]] void _FortranAioEnableHandlers(flang_statement* statement, bool has_iostat,
                                             bool has_err, bool has_end, bool has_eor,
                                             bool has_iomsg);
[[gnu::weak]] bool _FortranAioInquireCharacter(flang_statement* statement,
                                               std::uint64_t specifier, char* value,
                                               std::size_t value_len);
[[gnu::weak]] int _FortranAioEndIoStatement(flang_statement* statement);
}

namespace {

// flang names an INQUIRE specifier by its keyword's letters read as the
// digits of a base-26 number, after a leading 1.
constexpr std::uint64_t inquire_specifier(std::string_view keyword) {
  std::uint64_t number = 1;
  for (const char letter : keyword) number = number * 26 + static_cast<std::uint64_t>(letter - 'A');
  return number;
}

constexpr std::int32_t standard_error = 0;
constexpr std::int32_t standard_input = 5;
constexpr std::int32_t standard_output = 6;
constexpr std::int32_t highest_numbered_unit = 999;
constexpr std::int32_t first_new_unit = -2;
constexpr std::int32_t new_unit_gap = 64;

enum class connection { none, reading, writing };

// Begins a statement on unit whose errors come back from its end instead of
// stopping the program (a negative number that is no NEWUNIT, for one).
flang_statement* begin(flang_statement* (*statement)(int, const char*, int), std::int32_t unit) {
  flang_statement* const begun = statement(unit, nullptr, 0);
  _FortranAioEnableHandlers(begun, true, false, false, false, false);
  return begun;
}

// INQUIRE (unit, ACTION=), which is UNDEFINED for a unit not open.
connection connection_of(std::int32_t unit) {
  char action[16];
  std::memset(action, ' ', sizeof action);
  flang_statement* const inquiry = begin(_FortranAioBeginInquireUnit, unit);
  const bool answered =
      _FortranAioInquireCharacter(inquiry, inquire_specifier("ACTION"), action, sizeof action);
  if (_FortranAioEndIoStatement(inquiry) != 0 || !answered) return connection::none;
  std::string_view value(action, sizeof action);
  value = value.substr(0, value.find_last_not_of(' ') + 1);
  if (value == "WRITE" || value == "READWRITE") return connection::writing;
  if (value == "READ") return connection::reading;
  return connection::none;
}

void flush(std::int32_t unit) { _FortranAioEndIoStatement(begin(_FortranAioBeginFlush, unit)); }

bool flush_if_open(std::int32_t unit) {
  const connection found = connection_of(unit);
  if (found == connection::writing) flush(unit);
  return found != connection::none;
}

}  // namespace

bool flang_program() {
  return _FortranAioBeginInquireUnit != nullptr && _FortranAioBeginFlush != nullptr &&
         _FortranAioEnableHandlers != nullptr && _FortranAioInquireCharacter != nullptr &&
         _FortranAioEndIoStatement != nullptr;
}

// flang's flush writes files and may set errno; the callers' errno is theirs.
bool flush_flang_unit(std::int32_t unit) {
  if (!flang_program()) return false;
  const int saved_errno = errno;
  const bool open = flush_if_open(unit);
  errno = saved_errno;
  return open;
}

void flush_flang_units() {
  if (!flang_program()) return;
  const int saved_errno = errno;
  for (const std::int32_t unit : {standard_output, standard_error}) flush_if_open(unit);
  // Standard input is passed over: an INQUIRE waits for a READ that another
  // thread has begun on it, for as long as the terminal has nothing to say.
  for (std::int32_t unit = 1; unit <= highest_numbered_unit; ++unit)
    if (unit != standard_input && unit != standard_output) flush_if_open(unit);
  for (std::int32_t unit = first_new_unit, not_open = 0; not_open < new_unit_gap; --unit)
    not_open = flush_if_open(unit) ? 0 : not_open + 1;
  errno = saved_errno;
}

// The I/O runtime of a program built by LLVM flang. flang links its runtime
// into the program itself, so it cannot be looked up as a library: libqel
// holds weak references to its I/O statement entry points instead. The
// linker then exports them from a flang program; in a C program or a
// gfortran program they stay null and everything here does nothing.
//
// Each operation is an I/O statement on one unit, as the program's own
// INQUIRE and FLUSH statements are, with the errors handed back rather
// than fatal: a unit flang has not open stays unopened, no file is made and
// nothing is printed.
//
// flang refuses an I/O statement on a unit that the calling thread is in the
// middle of (a function in a PRINT list that reaches here while unit 6 is
// busy): it stops the program with "Recursive I/O attempted on unit 6". No
// entry point tells a busy unit from a free one, so the callers must not be
// reached from inside an I/O statement, as gfortran deadlocks there.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "unitio/flang/flang_io_api.h"

// Whether the process has the entry points that Test looks for, asked
// once: the weak references are bound when libqel is loaded and stay so.
template <auto Test>
bool found_once() {
  constinit static std::atomic<signed char> found{-1};  // -1: not asked yet
  signed char known = found.load(std::memory_order_relaxed);
  if (known < 0) {
    known = Test() ? 1 : 0;
    found.store(known, std::memory_order_relaxed);
  }
  return known != 0;
}

// Whether the process has flang's I/O runtime: then units 0, 5 and 6, and
// every unit opened with OPEN, are flang's. Inline: every operation asks.
inline bool flang_program() {
  return found_once<[] {
    return _FortranAioBeginInquireUnit != nullptr && _FortranAioBeginFlush != nullptr &&
           _FortranAioEnableHandlers != nullptr && _FortranAioInquireCharacter != nullptr &&
           _FortranAioEndIoStatement != nullptr;
  }>();
}

// Begins a statement on unit whose errors come back from its end instead of
// stopping the program (a negative number that is no NEWUNIT, for one).
flang_statement* begin_flang_statement(flang_statement* (*statement)(int, const char*, int),
                                       std::int32_t unit);

// An INQUIRE of unit. On a number that is not negative it cannot fail, so
// it needs no handlers; on a negative one that no NEWUNIT gave it fails,
// and its end says so.
[[gnu::always_inline]] inline flang_statement* begin_inquiry(std::int32_t unit) {
  if (unit < 0) return begin_flang_statement(_FortranAioBeginInquireUnit, unit);
  return _FortranAioBeginInquireUnit(unit, nullptr, 0);
}

// A character specifier of an INQUIRE, without its trailing blanks (empty
// when flang does not answer).
class inquired_text {
 public:
  inquired_text(flang_statement* inquiry, std::string_view keyword);
  std::string_view value() const;

 private:
  char text_[16];
};

// The order in which the flush points visit flang's units: 6 and 0 first,
// then units 1 to 999 but 5, then the NEWUNIT numbers from -2 down until
// new_unit_run_not_open numbers in a row are not open. flang gives closed
// NEWUNIT numbers to later OPENs only from -2 to -128, last closed first,
// and each number below that once, downward: a run of closed numbers that
// long below -128 takes over a thousand NEWUNIT files opened while 127 were
// open. A walk left behind on a unit can go on after it (after()).
class flang_unit_walk {
 public:
  static constexpr std::int32_t new_unit_run_not_open = 1024;

  // Gives the unit to visit next; false when the walk is over.
  bool next(std::int32_t& unit);
  // Tells whether the unit that next() gave is open.
  void visited(bool open);
  // A walk that goes on after unit, as though unit were open.
  static flang_unit_walk after(std::int32_t unit);

 private:
  // The unit visited last; none before the first.
  std::int32_t last_ = none;
  // NEWUNIT numbers not open, in a row, down to last_.
  std::int32_t not_open_ = 0;
  static constexpr std::int32_t none = 1000;
};

// Writes the buffered output of every unit flang has open for writing, in
// the order of flang_unit_walk. Units open only for reading are left
// alone: a FLUSH drops what flang holds of a record half read from standard
// input. A unit that another thread is in the middle of a statement on is
// waited for.
void flush_flang_units();

// Whether flang has unit open; its buffered output is written first when it
// is open for writing.
bool flush_flang_unit(std::int32_t unit);

// The same for flush_: nothing when flang does not have the unit open,
// else 0 or the error number of the write that failed. errno is left alone.
std::optional<int> flang_unit_flush_status(std::int32_t unit);

// How flang has a unit open, as its INQUIRE tells (all false for a unit it
// does not have open, or in a process without flang). errno is left alone.
struct flang_connection {
  bool open = false;
  bool readable = false;
  bool writable = false;
  // FORMATTED, with SEQUENTIAL or STREAM access: characters can pass one at
  // a time through its non-advancing READ and WRITE.
  bool formatted_records = false;
  // UNFORMATTED with STREAM access: bytes pass one at a time through its
  // unformatted READ and WRITE.
  bool unformatted_stream = false;
};
flang_connection flang_unit_connection(std::int32_t unit);

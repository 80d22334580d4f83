// A unit provider: one Fortran runtime's way to the units it has open (ours,
// gfortran's, flang's). The dispatcher (unit_dispatch.cc) asks the providers
// in one order; each answers for a unit number with an outcome: served, with
// the routine's answer, or not open there, and the next one is asked.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "frame/width.h"
#include "unitio/unit_terms.h"

// A provider is a type whose static operations each ask about one unit of
// its runtime; errno is the caller's unless the answer is a failure the
// routine stores there. The dispatcher calls them directly, in the order of
// its list.
template <typename Provider>
concept unit_provider = requires(std::int32_t unit, char* ch, const char* text,
                                 hidden_length length, end_mark mark, std::int64_t offset, int from,
                                 offset_width width) {
  // Whether the process has this runtime at all.
  { Provider::present() } -> std::same_as<bool>;
  // False where the runtime certainly does not have the unit open: inline
  // and cheap, so that the dispatcher passes over it without a call.
  { Provider::may_have(unit) } -> std::same_as<bool>;
  // Whether it has the unit open (the I/O error handlers of its units).
  { Provider::has_open(unit) } -> std::same_as<bool>;
  // One character into CH (fgetc_, getc_): 0, end_of_file or an error number.
  { Provider::read_character(unit, ch, length, mark) } -> std::same_as<unit_outcome>;
  // The first character of CH (fputc_, putc_): 0 or an error number.
  { Provider::write_character(unit, text, length) } -> std::same_as<unit_outcome>;
  // Pending output to the file (flush_): 0 or an error number.
  { Provider::flush(unit) } -> std::same_as<unit_outcome>;
  // Pending output to the file before a stream takes over the descriptor.
  { Provider::write_pending(unit) } -> std::same_as<unit_outcome>;
  // Pending output first, then the move (fseek_, fseeko64_).
  { Provider::seek(unit, offset, from, width) } -> std::same_as<unit_outcome>;
  // The logical position, or minus an error number (ftell_, ftello64_).
  { Provider::tell(unit, width) } -> std::same_as<unit_outcome>;
  // The descriptor behind the unit (getfd_, isatty_, ttynam_, fstat_).
  { Provider::descriptor(unit) } -> std::same_as<unit_outcome>;
  // Writes the buffered output of every unit it has (the flush points
  // before the process is duplicated, runs a command or ends).
  { Provider::flush_all() } -> std::same_as<void>;
  // Whether getfilep_ may make a stream on its descriptors: a runtime that
  // keeps its own buffers and positions out of reach gets none.
  {std::bool_constant<Provider::gives_streams>()};
  // Whether its standard units are the program's even when closed: reading
  // or writing the standard streams under them would take what its own
  // statements are owed, or break the order of its output.
  {std::bool_constant<Provider::keeps_standard_streams>()};
};

// A provider whose runtime tells no descriptor may also have
//   static unit_outcome file_name(std::int32_t unit, char* name, std::size_t size);
// the name of the unit's file, NUL-terminated (served) or not open here;
// fstat_ and fstat64_ then take the status of the file by that name.

// The operations every provider declares, as static members.
#define QEL_UNIT_PROVIDER_OPERATIONS                                                              \
  static bool present();                                                                          \
  static bool has_open(std::int32_t unit);                                                        \
  static unit_outcome read_character(std::int32_t unit, char* ch, hidden_length ch_len,           \
                                     end_mark mark);                                              \
  static unit_outcome write_character(std::int32_t unit, const char* ch, hidden_length ch_len);   \
  static unit_outcome flush(std::int32_t unit);                                                   \
  static unit_outcome write_pending(std::int32_t unit);                                           \
  static unit_outcome seek(std::int32_t unit, std::int64_t offset, int from, offset_width width); \
  static unit_outcome tell(std::int32_t unit, offset_width width);                                \
  static unit_outcome descriptor(std::int32_t unit);                                              \
  static void flush_all()

// Where a numbered unit lives. The unit providers are asked in one order:
// our runtime (units connected through its own API, and its standard units
// in a process without another Fortran runtime), gfortran's, flang's; the
// first that has the unit open serves it. A unit that none has open is
// refused with 1001 when its number is negative (no runtime handed it out
// with NEWUNIT), with EBADF otherwise, the number stored in errno as well.
// Our runtime is asked first: it initialises itself, and its failure is
// reported.
//
// The routines' entries are inline, so that a unit routine calls each
// provider's operation itself.
#pragma once

#include <cstdint>

#include "unitio/flang/flang_units.h"
#include "unitio/gfortran/gfortran_units.h"
#include "unitio/program_units.h"
#include "unitio/qelrt/qelrt_units.h"

// Which providers a routine asks: all of them, or those after ours (ours
// has just found the unit not open).
enum class providers_asked { all, after_ours };

// A list of providers, in the order they are asked.
template <unit_provider... Providers>
struct provider_order {};

// The order in which a unit is looked for: ours first. A runtime of another
// compiler is one more provider here.
using unit_providers = provider_order<qelrt_units, gfortran_units, flang_units>;

// The answer of the first provider that serves the unit: ask is called with
// a pointer of each provider's type (null), the first one left out when
// asked says so. A provider that certainly does not have the unit
// (may_have) is passed over without a call.
template <typename Ask, unit_provider First, unit_provider... Rest>
unit_outcome first_serving(provider_order<First, Rest...>, std::int32_t unit, providers_asked asked,
                           Ask ask) {
  const auto ask_if_may_have = [unit, &ask]<typename Provider>(Provider* provider) {
    return Provider::may_have(unit) ? ask(provider) : unit_outcome::not_open_here();
  };
  unit_outcome outcome = unit_outcome::not_open_here();
  if (asked == providers_asked::all) outcome = ask_if_may_have(static_cast<First*>(nullptr));
  // Left to right, up to the first that serves.
  ((outcome.is_served() || (outcome = ask_if_may_have(static_cast<Rest*>(nullptr))).is_served()) ||
   ...);
  return outcome;
}

template <typename Ask>
unit_outcome first_serving(std::int32_t unit, providers_asked asked, Ask ask) {
  return first_serving(unit_providers{}, unit, asked, ask);
}

// Whether any provider after ours gives true for test.
template <typename Test, unit_provider First, unit_provider... Rest>
bool any_after_ours(provider_order<First, Rest...>, Test test) {
  return (test(static_cast<Rest*>(nullptr)) || ...);
}

template <typename Test>
bool any_after_ours(Test test) {
  return any_after_ours(unit_providers{}, test);
}

// A status routine's answer: the serving provider's, or the refusal of a
// unit open nowhere. Ours, asked first, initialises our runtime and serves
// its failure.
template <typename Ask>
int status_of(std::int32_t unit, providers_asked asked, Ask ask) {
  const unit_outcome outcome = first_serving(unit, asked, ask);
  return outcome.is_served() ? outcome.status() : not_open_failure(unit);
}

// fgetc_, getc_ (0, end_of_file or an error number); fputc_, putc_ (0 or an
// error number); flush_ (0 or an error number; a unit open nowhere has
// nothing to push); fseek_, fseeko64_ (0 or an error number); ftell_,
// ftello64_ (the position, or minus an error number). The same in the
// runtimes after ours, for the default units of getc_ and putc_: served,
// or not open in any.
inline int read_numbered_unit(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark,
                              providers_asked asked) {
  return status_of(unit, asked, [&]<typename Provider>(Provider*) {
    return Provider::read_character(unit, ch, ch_len, mark);
  });
}

inline int write_numbered_unit(std::int32_t unit, const char* ch, hidden_length ch_len,
                               providers_asked asked) {
  return status_of(unit, asked, [&]<typename Provider>(Provider*) {
    return Provider::write_character(unit, ch, ch_len);
  });
}

inline int flush_numbered_unit(std::int32_t unit) {
  const unit_outcome outcome =
      first_serving(unit, providers_asked::all,
                    [unit]<typename Provider>(Provider*) { return Provider::flush(unit); });
  if (outcome.is_served()) return outcome.status();
  return unit < 0 ? not_open_failure(unit) : 0;
}

inline int seek_numbered_unit(std::int32_t unit, std::int64_t offset, int from,
                              offset_width width) {
  return status_of(unit, providers_asked::all, [&]<typename Provider>(Provider*) {
    return Provider::seek(unit, offset, from, width);
  });
}

inline std::int64_t tell_numbered_unit(std::int32_t unit, offset_width width) {
  const unit_outcome outcome =
      first_serving(unit, providers_asked::all,
                    [&]<typename Provider>(Provider*) { return Provider::tell(unit, width); });
  return outcome.is_served() ? outcome.answer() : -not_open_failure(unit);
}

inline unit_outcome read_program_unit(std::int32_t unit, char* ch, hidden_length ch_len,
                                      end_mark mark) {
  return first_serving(unit, providers_asked::after_ours, [&]<typename Provider>(Provider*) {
    return Provider::read_character(unit, ch, ch_len, mark);
  });
}

inline unit_outcome write_program_unit(std::int32_t unit, const char* ch, hidden_length ch_len) {
  return first_serving(unit, providers_asked::after_ours, [&]<typename Provider>(Provider*) {
    return Provider::write_character(unit, ch, ch_len);
  });
}

#include "unitio/unit_dispatch.h"

#include <cerrno>

#include "frame/runtime.h"
#include "frame/status.h"
#include "unitio/flang/flang_units.h"
#include "unitio/gfortran/gfortran_units.h"
#include "unitio/qelrt/qelrt_units.h"

namespace {

template <unit_provider... Providers>
struct provider_order {};

// The order in which a unit is looked for: ours first. A runtime of another
// compiler is one more provider here.
using unit_providers = provider_order<qelrt_units, gfortran_units, flang_units>;

// The answer of the first provider that serves the unit: ask is called with
// a pointer of each provider's type (null), the first one left out when
// asked says so.
template <typename Ask, unit_provider First, unit_provider... Rest>
unit_outcome first_serving(provider_order<First, Rest...>, providers_asked asked, Ask ask) {
  unit_outcome outcome = unit_outcome::not_open_here();
  if (asked == providers_asked::all) outcome = ask(static_cast<First*>(nullptr));
  // Left to right, up to the first that serves.
  ((outcome.is_served() || (outcome = ask(static_cast<Rest*>(nullptr))).is_served()) || ...);
  return outcome;
}

template <typename Ask>
unit_outcome first_serving(providers_asked asked, Ask ask) {
  return first_serving(unit_providers{}, asked, ask);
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
// unit open nowhere, after our runtime's initialisation (whose failure is
// reported first).
template <typename Ask>
int status_of(std::int32_t unit, providers_asked asked, Ask ask) {
  if (const std::int32_t status = initialise_runtime(); status != 0) return errno_status(status);
  const unit_outcome outcome = first_serving(asked, ask);
  return outcome.is_served() ? outcome.status() : not_open_failure(unit);
}

}  // namespace

int read_numbered_unit(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark,
                       providers_asked asked) {
  return status_of(unit, asked, [&]<typename Provider>(Provider*) {
    return Provider::read_character(unit, ch, ch_len, mark);
  });
}

int write_numbered_unit(std::int32_t unit, const char* ch, hidden_length ch_len,
                        providers_asked asked) {
  return status_of(unit, asked, [&]<typename Provider>(Provider*) {
    return Provider::write_character(unit, ch, ch_len);
  });
}

int flush_numbered_unit(std::int32_t unit) {
  if (const std::int32_t status = initialise_runtime(); status != 0) return errno_status(status);
  const unit_outcome outcome = first_serving(
      providers_asked::all, [unit]<typename Provider>(Provider*) { return Provider::flush(unit); });
  if (outcome.is_served()) return outcome.status();
  return unit < 0 ? not_open_failure(unit) : 0;
}

int seek_numbered_unit(std::int32_t unit, std::int64_t offset, int from, offset_width width) {
  return status_of(unit, providers_asked::all, [&]<typename Provider>(Provider*) {
    return Provider::seek(unit, offset, from, width);
  });
}

std::int64_t tell_numbered_unit(std::int32_t unit, offset_width width) {
  if (const std::int32_t status = initialise_runtime(); status != 0) return -errno_status(status);
  const unit_outcome outcome = first_serving(
      providers_asked::all, [&]<typename Provider>(Provider*) { return Provider::tell(unit, width); });
  return outcome.is_served() ? outcome.answer() : -not_open_failure(unit);
}

unit_outcome read_program_unit(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark) {
  return first_serving(providers_asked::after_ours, [&]<typename Provider>(Provider*) {
    return Provider::read_character(unit, ch, ch_len, mark);
  });
}

unit_outcome write_program_unit(std::int32_t unit, const char* ch, hidden_length ch_len) {
  return first_serving(providers_asked::after_ours, [&]<typename Provider>(Provider*) {
    return Provider::write_character(unit, ch, ch_len);
  });
}

int program_unit_descriptor(std::int32_t unit, bool streams) {
  const unit_outcome outcome =
      first_serving(providers_asked::after_ours, [&]<typename Provider>(Provider*) {
        if (streams && !Provider::gives_streams) return unit_outcome::not_open_here();
        return Provider::descriptor(unit);
      });
  return outcome.is_served() ? outcome.status() : -1;
}

int program_unit_write_pending(std::int32_t unit) {
  const unit_outcome outcome = first_serving(
      providers_asked::after_ours,
      [unit]<typename Provider>(Provider*) { return Provider::write_pending(unit); });
  return outcome.is_served() ? outcome.status() : 0;
}

bool program_runtime_present() {
  return any_after_ours([]<typename Provider>(Provider*) { return Provider::present(); });
}

bool program_keeps_standard_streams() {
  return any_after_ours([]<typename Provider>(Provider*) {
    return Provider::keeps_standard_streams && Provider::present();
  });
}

void flush_program_units() {
  any_after_ours([]<typename Provider>(Provider*) {
    Provider::flush_all();
    return false;
  });
}

int not_open_failure(std::int64_t unit) {
  return errno_status(unit < 0 ? error_negative_unit : EBADF);
}

#include "unitio/unit_dispatch.h"

#include <cerrno>
#include <span>

#include "frame/runtime.h"
#include "frame/status.h"
#include "unitio/flang/flang_units.h"
#include "unitio/gfortran/gfortran_units.h"
#include "unitio/qelrt/qelrt_units.h"

namespace {

// The order in which a unit is looked for: ours first.
constinit const unit_provider* const providers[] = {&qelrt_units, &gfortran_units, &flang_units};

std::span<const unit_provider* const> asked_providers(providers_asked asked) {
  const std::span<const unit_provider* const> all(providers);
  return asked == providers_asked::all ? all : all.subspan(1);
}

// The answer of the first provider that serves the unit.
template <typename Ask>
unit_outcome first_serving(providers_asked asked, Ask ask) {
  for (const unit_provider* provider : asked_providers(asked))
    if (const unit_outcome outcome = ask(*provider); outcome.is_served()) return outcome;
  return unit_outcome::not_open_here();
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
  return status_of(unit, asked, [&](const unit_provider& provider) {
    return provider.read_character(unit, ch, ch_len, mark);
  });
}

int write_numbered_unit(std::int32_t unit, const char* ch, hidden_length ch_len,
                        providers_asked asked) {
  return status_of(unit, asked, [&](const unit_provider& provider) {
    return provider.write_character(unit, ch, ch_len);
  });
}

int flush_numbered_unit(std::int32_t unit) {
  if (const std::int32_t status = initialise_runtime(); status != 0) return errno_status(status);
  const unit_outcome outcome = first_serving(
      providers_asked::all, [unit](const unit_provider& provider) { return provider.flush(unit); });
  if (outcome.is_served()) return outcome.status();
  return unit < 0 ? not_open_failure(unit) : 0;
}

int seek_numbered_unit(std::int32_t unit, std::int64_t offset, int from, offset_width width) {
  return status_of(unit, providers_asked::all, [&](const unit_provider& provider) {
    return provider.seek(unit, offset, from, width);
  });
}

std::int64_t tell_numbered_unit(std::int32_t unit, offset_width width) {
  if (const std::int32_t status = initialise_runtime(); status != 0) return -errno_status(status);
  const unit_outcome outcome = first_serving(
      providers_asked::all, [&](const unit_provider& provider) { return provider.tell(unit, width); });
  return outcome.is_served() ? outcome.answer() : -not_open_failure(unit);
}

unit_outcome read_program_unit(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark) {
  return first_serving(providers_asked::after_ours, [&](const unit_provider& provider) {
    return provider.read_character(unit, ch, ch_len, mark);
  });
}

unit_outcome write_program_unit(std::int32_t unit, const char* ch, hidden_length ch_len) {
  return first_serving(providers_asked::after_ours, [&](const unit_provider& provider) {
    return provider.write_character(unit, ch, ch_len);
  });
}

int program_unit_descriptor(std::int32_t unit, bool streams) {
  const unit_outcome outcome =
      first_serving(providers_asked::after_ours, [&](const unit_provider& provider) {
        if (streams && !provider.gives_streams) return unit_outcome::not_open_here();
        return provider.descriptor(unit);
      });
  return outcome.is_served() ? outcome.status() : -1;
}

int program_unit_write_pending(std::int32_t unit) {
  const unit_outcome outcome = first_serving(
      providers_asked::after_ours,
      [unit](const unit_provider& provider) { return provider.write_pending(unit); });
  return outcome.is_served() ? outcome.status() : 0;
}

bool program_runtime_present() {
  for (const unit_provider* provider : asked_providers(providers_asked::after_ours))
    if (provider->present()) return true;
  return false;
}

bool program_keeps_standard_streams() {
  for (const unit_provider* provider : asked_providers(providers_asked::after_ours))
    if (provider->keeps_standard_streams && provider->present()) return true;
  return false;
}

void flush_program_units() {
  for (const unit_provider* provider : asked_providers(providers_asked::after_ours))
    provider->flush_all();
}

int not_open_failure(std::int64_t unit) {
  return errno_status(unit < 0 ? error_negative_unit : EBADF);
}

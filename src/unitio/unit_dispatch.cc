/*
 * Asks the runtimes after ours about their units and gives plain values back. The searches pass a
 * generic lambda to first_serving or any_after_ours, which call it with a null pointer whose type
 * alone selects the provider. The refusal of a unit open nowhere is made here too.
 */
#include "unitio/unit_dispatch.h"

#include <cerrno>

#include "frame/status.h"

int program_unit_descriptor(std::int32_t unit, bool streams) {
  const unit_outcome outcome =
      first_serving(unit, providers_asked::after_ours, [&]<typename Provider>(Provider*) {
        // Answering not open here lets the search go on; when no later provider serves the unit,
        // the result is -1.
        if (streams && !Provider::gives_streams) return unit_outcome::not_open_here();
        return Provider::descriptor(unit);
      });
  return outcome.is_served() ? outcome.status() : -1;
}

bool program_unit_file_name(std::int32_t unit, char* name, std::size_t size) {
  return first_serving(unit, providers_asked::after_ours,
                       [&]<typename Provider>(Provider*) {
                         if constexpr (requires { Provider::file_name(unit, name, size); })
                           return Provider::file_name(unit, name, size);
                         else
                           return unit_outcome::not_open_here();
                       })
      .is_served();
}

int program_unit_write_pending(std::int32_t unit) {
  const unit_outcome outcome =
      first_serving(unit, providers_asked::after_ours,
                    [unit]<typename Provider>(Provider*) { return Provider::write_pending(unit); });
  return outcome.is_served() ? outcome.status() : 0;
}

bool program_unit_open(std::int32_t unit) {
  return any_after_ours([unit]<typename Provider>(Provider*) { return Provider::has_open(unit); });
}

bool program_runtime_present() {
  return any_after_ours([]<typename Provider>(Provider*) { return Provider::present(); });
}

bool program_keeps_standard_streams() {
  return any_after_ours([]<typename Provider>(Provider*) {
    // The constant is tested first, so present() runs only for a provider that keeps them.
    return Provider::keeps_standard_streams && Provider::present();
  });
}

void flush_program_units() {
  any_after_ours([]<typename Provider>(Provider*) {
    Provider::flush_all();
    // False keeps the || fold going: true would end it before the next provider has flushed.
    return false;
  });
}

int not_open_failure(std::int64_t unit) {
  return errno_status(unit < 0 ? error_negative_unit : EBADF);
}

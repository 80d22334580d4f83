#include "unitio/error_message.h"

#include <cstring>

#include "frame/runtime.h"

namespace {

constexpr std::int32_t first_runtime_error = 1000;
constexpr std::int32_t first_program_error = 2000;
constexpr std::int32_t unknown_error_message = 13;

const char* catalogue_text(std::int32_t number) {
  if (number < first_runtime_error) return std::strerror(number);
  if (number < first_program_error) return __f90_rmsg(number);
  return __f90_pmsg(number);
}

}  // namespace

const char* error_message(std::int32_t number) {
  // strerror may allocate for a number it does not know, and that may set
  // errno.
  const errno_kept kept;
  const char* text = catalogue_text(number);
  if (text != nullptr && text[0] != '\0') return text;
  const char* fallback = __f90_mfmt(unknown_error_message);
  return fallback != nullptr ? fallback : "";
}

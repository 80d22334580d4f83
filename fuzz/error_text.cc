// The error texts for any error number: gerror_ into CHARACTER variables of
// any length, negative lengths included, and perror_ with any prefix (its
// output goes to standard error, which the tests close). Neither changes
// errno, and ierrno_ gives it.
#include <cerrno>

#include "fortran_call.h"
#include "libqel.h"

namespace {

void error_message(fuzz::FortranCall& call) {
  const std::int32_t number = call.integer();
  const std::size_t string_len = call.hidden_length();
  fuzz::Block string = fuzz::FortranCall::variable(string_len, '\0');
  errno = number;
  gerror_(string.data(), string_len);
  fuzz::require(errno == number, "gerror_ changed errno");
  fuzz::require(string.none('\0'), "gerror_ did not fill its variable");
  fuzz::require(ierrno_() == number, "ierrno_ is not errno");
}

void error_report(fuzz::FortranCall& call) {
  const std::int32_t number = call.integer();
  const std::size_t string_len = call.hidden_length();
  const fuzz::Block string = call.text(string_len);
  errno = number;
  perror_(string.data(), string_len);
  fuzz::require(errno == number, "perror_ changed errno");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FortranCall call(data, size);
  if (call.choice() % 2 == 0)
    error_message(call);
  else
    error_report(call);
  return 0;
}

// The environment queries into CHARACTER variables of any length, negative
// lengths included: getenv_ (and __getenv_) with any name, getarg_ with any
// number, getlog_, hostnm_ and getcwd_. Each result is checked against what
// the host gives, blank-padded or cut to the variable.
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fortran_call.h"
#include "libqel.h"

namespace {

int argument_count = 0;
char** arguments = nullptr;

// What a CHARACTER variable of this length holds after a text is stored.
std::string stored(std::string_view text, std::size_t length) {
  std::string variable(text.substr(0, length));
  variable.resize(length, ' ');
  return variable;
}

bool holds(const fuzz::Block& variable, std::string_view text) {
  return std::string_view(variable.data(), variable.size()) == stored(text, variable.size());
}

// The name getenv_ looks up: up to a NUL, blanks kept, else less its
// trailing blanks.
std::string variable_name(const fuzz::Block& ename) {
  const std::string_view text(ename.data(), ename.size());
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) return std::string(text.substr(0, nul));
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

void environment_value(fuzz::FortranCall& call, bool underscored) {
  const std::size_t ename_len = call.hidden_length();
  const std::size_t evalue_len = call.hidden_length();
  const fuzz::Block ename = call.text(ename_len);
  fuzz::Block evalue = fuzz::FortranCall::variable(evalue_len, '\0');
  if (underscored)
    __getenv_(ename.data(), evalue.data(), ename_len, evalue_len);
  else
    getenv_(ename.data(), evalue.data(), ename_len, evalue_len);
  const std::string name = variable_name(ename);
  const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
  fuzz::require(holds(evalue, value != nullptr ? value : ""),
                "getenv_ did not store the variable's value");
}

void command_argument(fuzz::FortranCall& call) {
  const std::int32_t k = call.integer();
  const std::size_t arg_len = call.hidden_length();
  fuzz::Block arg = fuzz::FortranCall::variable(arg_len, '\0');
  getarg_(&k, arg.data(), arg_len);
  const bool exists = k >= 0 && k < argument_count;
  fuzz::require(holds(arg, exists ? arguments[k] : ""), "getarg_ did not store the argument");
}

void login_name(fuzz::FortranCall& call) {
  const std::size_t name_len = call.hidden_length();
  fuzz::Block name = fuzz::FortranCall::variable(name_len, '\0');
  getlog_(name.data(), name_len);
  const char* login = getlogin();
  fuzz::require(holds(name, login != nullptr ? login : ""), "getlog_ did not store the login");
}

void host_name(fuzz::FortranCall& call) {
  const std::size_t name_len = call.hidden_length();
  fuzz::Block name = fuzz::FortranCall::variable(name_len, '\0');
  struct utsname host;
  fuzz::require(uname(&host) == 0, "uname failed");
  fuzz::require(hostnm_(name.data(), name_len) == 0, "hostnm_ failed");
  fuzz::require(holds(name, host.nodename), "hostnm_ did not store the node name");
}

void current_directory(fuzz::FortranCall& call) {
  const std::size_t dirname_len = call.hidden_length();
  fuzz::Block dirname = fuzz::FortranCall::variable(dirname_len, '\0');
  char here[4096];
  fuzz::require(getcwd(here, sizeof here) != nullptr, "getcwd failed");
  const std::int32_t status = getcwd_(dirname.data(), dirname_len);
  const bool too_short = fuzz::low_half(dirname_len) < static_cast<std::int64_t>(std::strlen(here));
  fuzz::require(status == (too_short ? -1 : 0), "getcwd_ gave the wrong status");
  fuzz::require(holds(dirname, here), "getcwd_ did not store the directory");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  argument_count = *argc;
  arguments = *argv;
  // Values to find: a short one, an empty one, one with blanks, and one
  // under a name too long for the routine's own buffer.
  setenv("QEL_FUZZ", "value", 1);
  setenv("QEL_FUZZ_EMPTY", "", 1);
  setenv("QEL_FUZZ_BLANKS", "  two  blanks  ", 1);
  setenv(std::string(300, 'N').c_str(), "long name", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FortranCall call(data, size);
  switch (call.choice() % 6) {
    case 0:
      environment_value(call, false);
      break;
    case 1:
      environment_value(call, true);
      break;
    case 2:
      command_argument(call);
      break;
    case 3:
      login_name(call);
      break;
    case 4:
      host_name(call);
      break;
    default:
      current_directory(call);
      break;
  }
  return 0;
}

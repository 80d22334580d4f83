// The message catalogue and the run-time error report.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "export.h"
#include "qelrt/errno_kept.h"
#include "qelrt/errors.h"
#include "qelrt/unit.h"

namespace {

using namespace qelrt;

struct message {
  std::int32_t number;
  const char* text;
};

constexpr message runtime_errors[] = {
    {error_negative_unit, "negative unit number"},
    {error_empty_name, "empty file name or command"},
    {error_not_writable, "unit not opened for writing"},
    {error_not_readable, "unit not opened for reading"},
    {error_no_unit, "no unit number given"},
};

constexpr message program_errors[] = {
    {error_lock_not_initialised, "OpenMP lock not initialised"},
    {error_lock_wrong_state, "OpenMP lock in the wrong state: set twice, or unset when not set"},
};

constexpr message runtime_messages[] = {
    {message_unknown_error, "unknown error"},
};

// The routines a report names, by the location code their caller passes.
constexpr message locations[] = {
    {33, "omp_set_lock"}, {34, "omp_unset_lock"}, {35, "omp_test_lock"},
    {36, "ttynam"},       {39, "isatty"},
};

// Gives the first entry with the number, or null when there is none; the array's size is deduced,
// so entries can be added freely.
template <std::size_t count>
const char* find_text(const message (&catalogue)[count], std::int32_t number) {
  for (const message& entry : catalogue)
    if (entry.number == number) return entry.text;
  return nullptr;
}

// One line of the report, written with a single write(2) so that it is out
// before an abort and is not split by another thread's report.
class report_line {
 public:
  report_line& add(const char* text) {
    // Text beyond the 256 bytes is cut: with 250 used, a text of 10 adds 6. No NUL is stored;
    // length_ alone marks the end.
    std::size_t part = std::min(std::strlen(text), sizeof text_ - length_);
    std::memcpy(text_ + length_, text, part);
    length_ += part;
    return *this;
  }

  report_line& add(std::int32_t number) {
    auto result = std::to_chars(text_ + length_, text_ + sizeof text_, number);
    // A number that does not fit leaves length_ as it was, so it is left out whole rather than
    // shown with digits missing.
    if (result.ec == std::errc{}) length_ = static_cast<std::size_t>(result.ptr - text_);
    return *this;
  }

  void write_out() const {
    std::size_t written = 0;
    // write may take only part of the line, so the loop goes on from the first byte not yet
    // written.
    while (written < length_) {
      ssize_t result = write(STDERR_FILENO, text_ + written, length_ - written);
      if (result == -1 && errno == EINTR) continue;
      if (result <= 0) return;  // nowhere left to report to
      written += static_cast<std::size_t>(result);
    }
  }

 private:
  char text_[256];
  std::size_t length_ = 0;
};

// strerror_r in either form: GNU's gives its text, which need not be in the
// buffer; XSI's a status, with the text in the buffer.
[[maybe_unused]] const char* strerror_r_text(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerror_r_text(int status, const char* buffer) {
  return status == 0 ? buffer : nullptr;
}

// The host's text of a number below 1000, without strerror, whose buffer
// every thread shares: the host's own table where it has one, else the text
// strerror_r makes in a buffer of the thread's (glibc's "Unknown error N"
// for a number it has no name for).
const char* host_text(std::int32_t number) {
#ifdef __GLIBC__
#if __GLIBC_PREREQ(2, 32)
  if (const char* text = strerrordesc_np(number)) return text;
#endif
#endif
  // Long enough for every host text, and for "Unknown error -2147483648".
  thread_local char buffer[128];
  buffer[0] = '\0';
  return strerror_r_text(strerror_r(number, buffer, sizeof buffer), buffer);
}

}  // namespace

// The catalogue is read through its exported functions, as the runtime's
// callers read it: a program's own definition of one is heard here too.
QELRT_EXPORT const char* qelrt::error_text(std::int32_t number) {
  const errno_kept kept;
  const char* text = number < first_runtime_error   ? host_text(number)
                     : number <= last_runtime_error ? __f90_rmsg(number)
                                                    : __f90_pmsg(number);
  if (text == nullptr || text[0] == '\0') text = __f90_mfmt(message_unknown_error);
  return text != nullptr ? text : "";
}

extern "C" QELRT_EXPORT const char* __f90_rmsg(std::int32_t number) {
  if (number < first_runtime_error || number > last_runtime_error) return nullptr;
  return find_text(runtime_errors, number);
}

extern "C" QELRT_EXPORT const char* __f90_pmsg(std::int32_t number) {
  if (number < first_program_error) return nullptr;
  return find_text(program_errors, number);
}

extern "C" QELRT_EXPORT const char* __f90_mfmt(std::int32_t number) {
  return find_text(runtime_messages, number);
}

extern "C" QELRT_EXPORT void __f90_banner(void) {
  report_line().add("\n**** Fortran run-time error ****\n").write_out();
}

extern "C" QELRT_EXPORT void __f90_write_message(std::int32_t number) {
  report_line()
      .add("error ")
      .add(number)
      .add(": ")
      .add(qelrt::error_text(number))
      .add("\n")
      .write_out();
}

// A null location is allowed. Code 34 gives "location: omp_unset_lock", and a code without an
// entry, such as 50, gives "location: routine number 50".
extern "C" QELRT_EXPORT void __f90_write_loc(const std::int32_t* location) {
  report_line line;
  line.add("location: ");
  if (location == nullptr) {
    line.add("unknown");
  } else if (const char* routine = find_text(locations, *location)) {
    line.add(routine);
  } else {
    line.add("routine number ").add(*location);
  }
  line.add("\n").write_out();
}

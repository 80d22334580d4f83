// The message catalogue and the run-time error report.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "export.h"
#include "qelrt/unit.h"

namespace {

struct message {
  std::int32_t number;
  const char* text;
};

// Entries must lie from 1000 to 1999, or __f90_rmsg turns their number away before searching.
constexpr message runtime_errors[] = {
    {1001, "negative unit number"},        {1021, "empty file name or command"},
    {1028, "unit not opened for writing"}, {1029, "unit not opened for reading"},
    {1056, "no unit number given"},
};

constexpr message program_errors[] = {
    {2021, "OpenMP lock not initialised"},
    {2022, "OpenMP lock in the wrong state: set twice, or unset when not set"},
};

// Looked up in runtime_messages only, so it does not clash with errno 13, which error_text gives
// to strerror. Its entry must stay: without it error_text would return null to a caller that
// measures the text.
constexpr std::int32_t unknown_error_message = 13;

constexpr message runtime_messages[] = {
    {unknown_error_message, "unknown error"},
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

// The catalogues come first, then the system's errors for 1 to 999. So 1021 gives "empty file name
// or command", 2 gives strerror's text, and 1500 or -1 gives "unknown error". The result is never
// null.
const char* error_text(std::int32_t number) {
  if (const char* text = __f90_rmsg(number)) return text;
  if (const char* text = __f90_pmsg(number)) return text;
  if (number > 0 && number < 1000) return std::strerror(number);
  return __f90_mfmt(unknown_error_message);
}

}  // namespace

extern "C" QELRT_EXPORT const char* __f90_rmsg(std::int32_t number) {
  if (number < 1000 || number > 1999) return nullptr;
  return find_text(runtime_errors, number);
}

// There is no upper limit: a large number without an entry simply finds nothing.
extern "C" QELRT_EXPORT const char* __f90_pmsg(std::int32_t number) {
  if (number < 2000) return nullptr;
  return find_text(program_errors, number);
}

extern "C" QELRT_EXPORT const char* __f90_mfmt(std::int32_t number) {
  return find_text(runtime_messages, number);
}

extern "C" QELRT_EXPORT void __f90_banner(void) {
  report_line().add("\n**** Fortran run-time error ****\n").write_out();
}

// For 1021 the line is "error 1021: empty file name or command".
extern "C" QELRT_EXPORT void __f90_write_message(std::int32_t number) {
  report_line()
      .add("error ")
      .add(number)
      .add(": ")
      .add(error_text(number))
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

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/util.h"
#include "frame/version.h"

namespace {

// The value of the variable named by the length bytes at name (no NUL among
// them), found as the C library's getenv finds it, but without a
// NUL-terminated copy of the name: there is no limit on its length and
// nothing to allocate.
const char* environment_value(const char* name, std::size_t length) {
  if (length == 0 || environ == nullptr) return nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (text[0] == name[0] && std::strncmp(text, name, length) == 0 && text[length] == '=')
      return text + length + 1;
  }
  return nullptr;
}

// The length of the name in text: without its trailing blanks, and ended
// by a NUL among the rest. Names are short: the NUL is looked for by words
// of eight bytes inline, and the bytes of the last part word one by one.
std::size_t name_length(const char* text, hidden_length length) {
  const std::size_t trimmed = trimmed_length(text, length);
  constexpr std::uint64_t ones = 0x0101010101010101u;
  std::size_t at = 0;
  for (std::uint64_t word; at + sizeof word <= trimmed; at += sizeof word) {
    std::memcpy(&word, text + at, sizeof word);
    if (((word - ones) & ~word & (ones << 7)) != 0) break;
  }
  while (at < trimmed && text[at] != '\0') ++at;
  return at;
}

}  // namespace

// The value of the environment variable named by ename, blanks when it is
// unset or empty. Trailing blanks of ename are dropped; a NUL ends it.
QEL_EXPORT void __getenv_(const char* ename, char* evalue, hidden_length ename_len,
                          hidden_length evalue_len) {
  const char* value = environment_value(ename, name_length(ename, ename_len));
  if (value == nullptr || value[0] == '\0') return blank_fill(evalue, evalue_len);
  __f90_b_char(value, evalue, evalue_len);
}
QEL_WEAK_ALIAS(__getenv_, getenv_);

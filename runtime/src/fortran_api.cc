// The connection and transfer operations as Fortran subroutines (gfortran's
// convention: arguments by reference, CHARACTER lengths last, by value).
#include <limits.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "export.h"
#include "qelrt/connect.h"
#include "qelrt/errors.h"
#include "runtime.h"

namespace {

using namespace qelrt;

// Drops the blanks that pad a CHARACTER argument: "ab  " of length 4 gives "ab", and an all-blank
// one an empty view. Leading blanks stay. The view points into the caller's text, with no NUL
// after it.
std::string_view trimmed(const char* text, std::size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return {text, length};
}

// Keywords compare as Fortran specifiers do, without regard to case.
bool is_keyword(std::string_view text, std::string_view keyword) {
  // Abbreviations do not match. Only text is lowered below, so keyword must be given in lower
  // case.
  if (text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  return true;
}

// No value for an unknown word, which connect_from_fortran turns into EINVAL.
std::optional<access_mode> access_mode_named(std::string_view action) {
  if (is_keyword(action, "read")) return access_mode::read;
  if (is_keyword(action, "write")) return access_mode::write;
  if (is_keyword(action, "readwrite")) return access_mode::read_write;
  return std::nullopt;
}

std::optional<transfer_path> transfer_path_named(std::string_view path_kind) {
  if (is_keyword(path_kind, "stream")) return transfer_path::stream;
  if (is_keyword(path_kind, "descriptor")) return transfer_path::descriptor;
  return std::nullopt;
}

// Caps a length that the Fortran integer cannot hold: 3000000000 becomes 2147483647 rather than a
// negative number.
std::int32_t length_as_integer(std::size_t length) {
  constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(length, largest));
}

// A blank path is reported first, as error_empty_name, whatever the other arguments are. A
// negative unit is left for connect_file to refuse.
std::int32_t connect_from_fortran(const std::int32_t* unit, const char* path, std::size_t path_len,
                                  const char* action, std::size_t action_len, const char* path_kind,
                                  std::size_t path_kind_len, const std::int32_t* buffer_size) {
  std::string_view name = trimmed(path, path_len);
  if (name.empty()) return error_empty_name;
  std::optional<access_mode> mode = access_mode_named(trimmed(action, action_len));
  std::optional<transfer_path> kind = transfer_path_named(trimmed(path_kind, path_kind_len));
  // The size is tested while still signed: cast first, -1 would become 4294967295 and pass the
  // check for zero in connect_file.
  if (!mode || !kind || *buffer_size <= 0) return EINVAL;
  // Fortran text is not NUL-terminated. The host takes no longer path.
  char c_path[PATH_MAX];
  // A name of exactly PATH_MAX characters is refused too, as the NUL needs the last place.
  if (name.size() >= sizeof c_path) return ENAMETOOLONG;
  std::memcpy(c_path, name.data(), name.size());
  c_path[name.size()] = '\0';
  return connect_file(*unit, c_path, *mode, *kind, static_cast<std::uint32_t>(*buffer_size));
}

}  // namespace

extern "C" {

// The three lengths follow status in the order of their texts: path, action, path_kind.
QELRT_EXPORT void qelrt_connect_(const std::int32_t* unit, const char* path, const char* action,
                                 const char* path_kind, const std::int32_t* buffer_size,
                                 std::int32_t* status, std::size_t path_len, std::size_t action_len,
                                 std::size_t path_kind_len) {
  *status = connect_from_fortran(unit, path, path_len, action, action_len, path_kind, path_kind_len,
                                 buffer_size);
}

QELRT_EXPORT void qelrt_disconnect_(const std::int32_t* unit, std::int32_t* status) {
  *status = disconnect(*unit);
}

// The text goes on with its full declared length, trailing blanks included.
QELRT_EXPORT void qelrt_write_(const std::int32_t* unit, const char* text, std::int32_t* status,
                               std::size_t text_len) {
  *status = write_record(*unit, text, text_len);
}

// The rest of text is filled with blanks, as in a Fortran assignment. A record of 3 characters
// read into a text of 8 gets 5 blanks and length 3; one of 12 fills the text, and length is 12,
// which tells the caller that it was cut.
QELRT_EXPORT void qelrt_read_(const std::int32_t* unit, char* text, std::int32_t* length,
                              std::int32_t* status, std::size_t text_len) {
  // Starts at zero, so that a read that fails without setting it gives an all-blank text and
  // length 0.
  std::size_t record_length = 0;
  *status = read_record(*unit, text, text_len, record_length);
  // Bounded by text_len, or the subtraction in the next line would wrap round for a longer record.
  const std::size_t part = std::min(record_length, text_len);
  std::memset(text + part, ' ', text_len - part);
  *length = length_as_integer(record_length);
}

}  // extern "C"

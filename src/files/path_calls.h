// Host calls on the names a routine is given. Each name goes through the
// routine's own conversion (strict_path, home_path ...), in the order of the
// arguments; a refusal returns at once with the conversion's status.
#pragma once

#include <span>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/width.h"

// The status of call (which returns -1 and sets errno on failure) on the
// path made of name.
template <typename Convert, typename Call>
int call_on_path(Convert convert, const char* name, hidden_length name_len, Call call) {
  path_buffer buffer;
  const converted_text path = convert(name, name_len, std::span{buffer});
  if (!path) return path.status;
  return host_status(call(path.string));
}

// The same for a call on two paths. A non-zero empty_refusal refuses either
// path converted to the empty string with that number, before the host sees
// either.
template <typename Convert, typename Call>
int call_on_paths(Convert convert, const char* first, hidden_length first_len, const char* second,
                  hidden_length second_len, Call call, int empty_refusal = 0) {
  path_buffer first_buffer, second_buffer;
  const converted_text first_path = convert(first, first_len, std::span{first_buffer});
  if (!first_path) return first_path.status;
  const converted_text second_path = convert(second, second_len, std::span{second_buffer});
  if (!second_path) return second_path.status;
  if (empty_refusal != 0 && (first_path.string[0] == '\0' || second_path.string[0] == '\0'))
    return errno_status(empty_refusal);
  return host_status(call(first_path.string, second_path.string));
}

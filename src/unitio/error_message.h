// The message text of an error number: the host's for its own numbers, the
// runtime's catalogue for 1000 and above.
#pragma once

#include <cstdint>

#include "frame/status.h"

// A NUL-terminated text, never null; the runtime's fallback message when the
// number has no text. errno is left as it was.
const char* error_message(std::int32_t number);

// The simple OpenMP lock of a one-thread program: its whole state is the
// caller's INTEGER lock variable, read and written plainly.
#pragma once

#include <cstdint>

#include "qelrt/errors.h"

// Values of a lock variable; any other value is storage never initialised.
inline constexpr std::int32_t lock_uninitialised = 0;
inline constexpr std::int32_t lock_unset = -1;
inline constexpr std::int32_t lock_set = 1;

// Reports a lock used in a state that forbids the operation, as the program
// error qelrt::error_lock_not_initialised or error_lock_wrong_state, through
// the runtime (banner, message, the caller's location code) and aborts. The
// caller leaves the lock variable untouched.
[[noreturn, gnu::cold]] void lock_misuse(std::int32_t message, const std::int32_t* location);

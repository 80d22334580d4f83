// The simple OpenMP lock of a one-thread program: its whole state is the
// caller's INTEGER lock variable, read and written plainly.
#pragma once

#include <cstdint>

// Values of a lock variable; any other value is storage never initialised.
inline constexpr std::int32_t lock_uninitialised = 0;
inline constexpr std::int32_t lock_unset = -1;
inline constexpr std::int32_t lock_set = 1;

// Runtime messages for a lock used in a state that forbids the operation.
inline constexpr std::int32_t lock_not_initialised_message = 2021;
inline constexpr std::int32_t lock_wrong_state_message = 2022;

// Reports the misuse through the runtime (banner, message, the caller's
// location code) and aborts. The caller leaves the lock variable untouched.
[[noreturn, gnu::cold]] void lock_misuse(std::int32_t message, const std::int32_t* location);

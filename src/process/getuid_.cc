/*
 * The caller's real, not effective, user ID; above 2147483647 it turns negative.
 */
#include <unistd.h>

#include <cstdint>

#include "frame/version.h"

extern "C" std::int32_t __getuid_() { return static_cast<std::int32_t>(getuid()); }
QEL_WEAK_ALIAS(__getuid_, getuid_);

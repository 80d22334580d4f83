/*
 * The caller's real group ID; one above 2147483647 comes out negative.
 */
#include <unistd.h>

#include <cstdint>

#include "frame/version.h"

extern "C" std::int32_t __getgid_() { return static_cast<std::int32_t>(getgid()); }
QEL_WEAK_ALIAS(__getgid_, getgid_);

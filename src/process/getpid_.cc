/*
 * The calling process's ID, the same number from each of its threads.
 */
#include <unistd.h>

#include <cstdint>

#include "frame/version.h"

extern "C" std::int32_t __getpid_() { return static_cast<std::int32_t>(getpid()); }
QEL_WEAK_ALIAS(__getpid_, getpid_);

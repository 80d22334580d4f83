#include <cstdint>

#include "frame/runtime.h"
#include "frame/version.h"

// The number of arguments after the command name.
extern "C" std::int32_t __iargc_() { return __xargc - 1; }
QEL_WEAK_ALIAS(__iargc_, iargc_);

#include <cmath>

#include "frame/version.h"

// erfc(x) in double precision, rounded once to single precision.
QEL_EXPORT float erfc_(const float* x) {
  return static_cast<float>(std::erfc(static_cast<double>(*x)));
}

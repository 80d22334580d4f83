#include <cmath>

#include "frame/version.h"

// erf(x) in double precision, rounded once to single precision.
QEL_EXPORT float erf_(const float* x) {
  return static_cast<float>(std::erf(static_cast<double>(*x)));
}

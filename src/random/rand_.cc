#include <cstdint>

#include "frame/version.h"
#include "random/random.h"

namespace {

// The one buffer of irand_, rand_ and drand_, so their draws interleave in
// a single sequence. 256 bytes always select type 4.
std::uint32_t state[64];

constexpr double draw_range = 2147483647.0;

// A non-zero flag restarts the sequence from that seed; null (an omitted
// optional argument) or 0 takes the next value.
std::int32_t draw(const std::int32_t* flag) {
  if (flag != nullptr && *flag != 0)
    __initstate(static_cast<std::uint32_t>(*flag), state, static_cast<std::int32_t>(sizeof state));
  return __random();
}

}  // namespace

// A draw in 0 to 2147483647.
extern "C" std::int32_t __irand_(const std::int32_t* flag) { return draw(flag); }
QEL_WEAK_ALIAS(__irand_, irand_);

// A draw scaled to 0.0 to 1.0; the top 65 draws round up to 1.0.
extern "C" float __rand_(const std::int32_t* flag) {
  return static_cast<float>(draw(flag) / draw_range);
}
QEL_WEAK_ALIAS(__rand_, rand_);

// A draw scaled to 0.0 to 1.0 in double precision.
extern "C" double __drand_(const std::int32_t* flag) { return draw(flag) / draw_range; }
QEL_WEAK_ALIAS(__drand_, drand_);

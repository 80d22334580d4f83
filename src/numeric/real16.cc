#include "numeric/real16.h"

#if __LDBL_MANT_DIG__ <= 64
#include <dlfcn.h>

#include <cerrno>

#include "frame/runtime_search.h"

namespace {

struct quadmath_functions {
  real16 (*erf)(real16);
  real16 (*erfc)(real16);
};

const quadmath_functions* find_quadmath();

// libquadmath is opened at the first call, not at load: a program that never
// calls QERF or QERFC (a C program, most flang ones) never loads it. A
// failed open is not published; the next call tries again.
constinit published_search<quadmath_functions> quadmath_search{find_quadmath};

const quadmath_functions* find_quadmath() {
  return search_and_publish(quadmath_search, [](quadmath_functions& found) {
    void* library = dlopen("libquadmath.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return search_outcome::unreachable;
    found.erf = reinterpret_cast<real16 (*)(real16)>(dlsym(library, "erfq"));
    found.erfc = reinterpret_cast<real16 (*)(real16)>(dlsym(library, "erfcq"));
    return found.erf != nullptr && found.erfc != nullptr ? search_outcome::found
                                                         : search_outcome::absent;
  });
}

real16 unavailable() {
  errno = ELIBACC;
  return static_cast<real16>(__builtin_nan(""));
}

}  // namespace

real16 erf_real16(real16 x) {
  const quadmath_functions* quadmath = quadmath_search.find();
  return quadmath != nullptr ? quadmath->erf(x) : unavailable();
}

real16 erfc_real16(real16 x) {
  const quadmath_functions* quadmath = quadmath_search.find();
  return quadmath != nullptr ? quadmath->erfc(x) : unavailable();
}
#endif

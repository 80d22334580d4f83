# Libraries that some hosts need and others do not.

# 64-bit atomics need libatomic on 32-bit hosts.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <atomic>
#include <cstdint>
std::atomic<std::uint64_t> counter;
int main() { return static_cast<int>(counter.fetch_add(1)); }
]] QEL_HAS_BUILTIN_ATOMIC64)
if(QEL_HAS_BUILTIN_ATOMIC64)
  set(QEL_ATOMIC_LIBRARY "")
else()
  set(QEL_ATOMIC_LIBRARY atomic)
endif()

# REAL*16 is IEEE quadruple from libquadmath where long double is the x87
# format; elsewhere it is the host's long double.
check_cxx_source_compiles([[
#if __LDBL_MANT_DIG__ <= 64
#error REAL*16 needs libquadmath
#endif
int main() { return 0; }
]] QEL_REAL16_IS_LONG_DOUBLE)
if(QEL_REAL16_IS_LONG_DOUBLE)
  set(QEL_REAL16_LIBRARY "")
else()
  set(QEL_REAL16_LIBRARY quadmath)
endif()

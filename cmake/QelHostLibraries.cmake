# Libraries that some hosts need and others do not.
include(CheckCXXSourceCompiles)

# Sets output to library when source does not build without it, else to "".
function(qel_library_unless_it_builds output library source)
  check_cxx_source_compiles("${source}" ${output}_NOT_NEEDED)
  if(${output}_NOT_NEEDED)
    set(${output} "" PARENT_SCOPE)
  else()
    set(${output} ${library} PARENT_SCOPE)
  endif()
endfunction()

# 64-bit atomics need libatomic on 32-bit hosts.
qel_library_unless_it_builds(QEL_ATOMIC_LIBRARY atomic [[
#include <atomic>
#include <cstdint>
std::atomic<std::uint64_t> counter;
int main() { return static_cast<int>(counter.fetch_add(1)); }
]])

# REAL*16 is IEEE quadruple from libquadmath where long double is the x87
# format; elsewhere it is the host's long double.
qel_library_unless_it_builds(QEL_REAL16_LIBRARY quadmath [[
#if __LDBL_MANT_DIG__ <= 64
#error REAL*16 needs libquadmath
#endif
int main() { return 0; }
]])

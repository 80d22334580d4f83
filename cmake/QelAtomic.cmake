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

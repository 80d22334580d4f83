#include "frame/host_runtime.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

// The interface version of libgfortran.so.5 that has these entry points.
constexpr const char* gfortran_version = "GFORTRAN_8";

template <typename Function>
bool find_entry(Function& entry, const char* name) {
  entry = reinterpret_cast<Function>(dlvsym(RTLD_DEFAULT, name, gfortran_version));
  return entry != nullptr;
}

bool find_gfortran(host_fortran_runtime& found) {
  return find_entry(found.unit_descriptor, "_gfortran_fnum_i4") &&
         find_entry(found.get_character, "_gfortran_fgetc") &&
         find_entry(found.put_character, "_gfortran_fputc") &&
         find_entry(found.flush, "_gfortran_flush_i4") &&
         find_entry(found.seek, "_gfortran_fseek_sub") &&
         find_entry(found.tell, "_gfortran_ftell");
}

host_fortran_runtime gfortran{};
// Set, with release order, once gfortran's entry points are written (or
// known to be missing); the mutex makes the search happen once.
std::atomic<bool> searched{false};
bool gfortran_found = false;
std::mutex search_lock;

}  // namespace

const host_fortran_runtime* find_host_fortran_runtime() {
  if (!searched.load(std::memory_order_acquire)) {
    std::lock_guard guard(search_lock);
    if (!searched.load(std::memory_order_relaxed)) {
      // dlvsym may set errno; the callers' errno is theirs.
      const int saved_errno = errno;
      gfortran_found = find_gfortran(gfortran);
      errno = saved_errno;
      searched.store(true, std::memory_order_release);
    }
  }
  return gfortran_found ? &gfortran : nullptr;
}

void flush_host_units() {
  if (const host_fortran_runtime* host = find_host_fortran_runtime(); host != nullptr)
    host->flush(nullptr);
}

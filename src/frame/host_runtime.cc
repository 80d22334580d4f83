#include "frame/host_runtime.h"

#include <dlfcn.h>

#include <cerrno>

#include "frame/flang_runtime.h"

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

}  // namespace

namespace host_runtime_search {

constinit published_search<host_fortran_runtime> gfortran;

const host_fortran_runtime* search() {
  // dlvsym may set errno; the callers' errno is theirs.
  const int saved_errno = errno;
  host_fortran_runtime found{};
  const bool found_gfortran = find_gfortran(found);
  // A failed search leaves a message behind: the program's own dlerror
  // must not find ours, and reading it twice gives its buffer back.
  if (!found_gfortran) {
    dlerror();
    dlerror();
  }
  errno = saved_errno;
  return gfortran.publish(found_gfortran ? &found : nullptr);
}

}  // namespace host_runtime_search

void flush_host_units() {
  if (const host_fortran_runtime* host = find_host_fortran_runtime(); host != nullptr)
    host->flush(nullptr);
  flush_flang_units();
}

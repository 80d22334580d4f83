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

std::atomic<int> state{not_done};
host_fortran_runtime gfortran{};

// Without a lock, so that a child forked in the middle of a search in
// another thread is not left waiting for it: every caller that finds the
// search not done searches itself, and the first to finish publishes.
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
  int expected = not_done;
  if (state.compare_exchange_strong(expected, publishing, std::memory_order_acquire)) {
    gfortran = found;
    state.store(found_gfortran ? found_state : none, std::memory_order_release);
  }
  // What this caller found holds whoever published: the entry points of a
  // loaded library do not move. Its own copy serves it meanwhile.
  if (!found_gfortran) return nullptr;
  if (state.load(std::memory_order_acquire) == found_state) return &gfortran;
  thread_local host_fortran_runtime own;
  own = found;
  return &own;
}

}  // namespace host_runtime_search

void flush_host_units() {
  if (const host_fortran_runtime* host = find_host_fortran_runtime(); host != nullptr)
    host->flush(nullptr);
  flush_flang_units();
}

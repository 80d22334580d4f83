#include "omp/openmp_runtime.h"

#include <dlfcn.h>

#include <cerrno>

namespace {

// Sonames of the runtimes that -fopenmp brings in: GCC's, LLVM's (as Debian
// and as upstream name it) and Intel's. Asked for by name rather than
// through RTLD_NEXT, so that the runtime is found wherever it was loaded:
// before this library, after it, or by dlopen in a scope of its own.
constexpr const char* runtime_sonames[] = {"libgomp.so.1", "libomp.so.5", "libomp.so",
                                           "libiomp5.so"};

// The entries, written once by find_openmp_runtime under the guard of
// real_openmp_runtime's static.
openmp_runtime entries;

// An entry that resolves into this library would call itself forever.
bool is_in_this_library(void* address) {
  Dl_info found, ours;
  return dladdr(address, &found) != 0 &&
         dladdr(reinterpret_cast<void*>(&find_openmp_runtime), &ours) != 0 &&
         found.dli_fbase == ours.dli_fbase;
}

template <typename Entry>
bool resolve(void* library, const char* name, Entry& entry) {
  void* address = dlsym(library, name);
  if (address == nullptr || is_in_this_library(address)) return false;
  entry = reinterpret_cast<Entry>(address);
  return true;
}

// All or nothing: a lock must never pass between the runtime's routines and
// the one-thread ones.
bool resolve_all(void* library) {
  return resolve(library, "omp_get_num_threads_", entries.get_num_threads) &&
         resolve(library, "omp_get_max_threads_", entries.get_max_threads) &&
         resolve(library, "omp_get_thread_num_", entries.get_thread_num) &&
         resolve(library, "omp_get_num_procs_", entries.get_num_procs) &&
         resolve(library, "omp_in_parallel_", entries.in_parallel) &&
         resolve(library, "omp_get_dynamic_", entries.get_dynamic) &&
         resolve(library, "omp_get_nested_", entries.get_nested) &&
         resolve(library, "omp_set_num_threads_", entries.set_num_threads) &&
         resolve(library, "omp_set_dynamic_", entries.set_dynamic) &&
         resolve(library, "omp_set_nested_", entries.set_nested) &&
         resolve(library, "omp_init_lock_", entries.init_lock) &&
         resolve(library, "omp_destroy_lock_", entries.destroy_lock) &&
         resolve(library, "omp_set_lock_", entries.set_lock) &&
         resolve(library, "omp_unset_lock_", entries.unset_lock) &&
         resolve(library, "omp_test_lock_", entries.test_lock);
}

}  // namespace

const openmp_runtime* find_openmp_runtime() {
  // The dynamic linker may set errno; the caller's errno is its own.
  const int saved_errno = errno;
  const openmp_runtime* found = nullptr;
  for (const char* soname : runtime_sonames) {
    // RTLD_NOLOAD: only a runtime the process already has; loading one
    // would not make the program parallel.
    void* library = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) continue;
    if (resolve_all(library)) {
      // Kept open for good: the entries must stay valid even if the program
      // closes its own handle of the runtime.
      found = &entries;
      break;
    }
    dlclose(library);
  }
  // Nor is a failure of ours left for the program's own dlerror.
  dlerror();
  errno = saved_errno;
  return found;
}

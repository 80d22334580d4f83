#include "omp/openmp_runtime.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <time.h>

#include <cerrno>
#include <cstring>

namespace {

// Sonames of the runtimes that -fopenmp brings in: GCC's, LLVM's (as Debian
// and as upstream name it) and Intel's. Asked for by name rather than
// through RTLD_NEXT, so that the runtime is found wherever it was loaded:
// before this library, after it, or by dlopen in a scope of its own.
constexpr const char* runtime_sonames[] = {"libgomp.so.1", "libomp.so.5", "libomp.so",
                                           "libiomp5.so"};

// A runtime that the dynamic linker could not open though the process has
// it is looked for again this many times, a millisecond apart, before the
// call is answered without it.
constexpr int attempts = 100;

// An entry that resolves into this library would call itself forever.
bool is_in_this_library(void* address) {
  Dl_info found, ours;
  return dladdr(address, &found) != 0 &&
         dladdr(reinterpret_cast<void*>(&openmp_runtime_search::search), &ours) != 0 &&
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
bool resolve_all(void* library, openmp_runtime& entries) {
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

// Whether the library opened (null: not opened) is a runtime with every
// routine. Kept open for good then: the entries must stay valid even if
// the program closes its own handle of the runtime.
bool take(void* library, openmp_runtime& entries) {
  if (library == nullptr) return false;
  if (resolve_all(library, entries)) return true;
  dlclose(library);
  return false;
}

// The loaded files named as a runtime is, from the dynamic linker's list of
// this namespace, which it gives without allocating.
struct runtime_files {
  static constexpr int most = 4;
  char paths[most][PATH_MAX];
  int count = 0;
};

int note_runtime_file(dl_phdr_info* info, std::size_t, void* data) {
  auto& files = *static_cast<runtime_files*>(data);
  const char* const slash = std::strrchr(info->dlpi_name, '/');
  const char* const name = slash != nullptr ? slash + 1 : info->dlpi_name;
  for (const char* soname : runtime_sonames) {
    if (std::strcmp(name, soname) != 0 || std::strlen(info->dlpi_name) >= PATH_MAX) continue;
    std::strcpy(files.paths[files.count++], info->dlpi_name);
    break;
  }
  return files.count == runtime_files::most;
}

enum class lookup { found, absent, unreachable };

lookup look_up(openmp_runtime& entries) {
  // RTLD_NOLOAD: only a runtime the process already has; loading one
  // would not make the program parallel.
  for (const char* soname : runtime_sonames)
    if (take(dlopen(soname, RTLD_LAZY | RTLD_NOLOAD), entries)) return lookup::found;
  // None by name: either the process has none, or the dynamic linker could
  // not open one (its first open of an object allocates, and may fail).
  // Opened by the path in its list, a file it has loaded fails only so.
  runtime_files files;
  dl_iterate_phdr(note_runtime_file, &files);
  bool unreachable = false;
  for (int index = 0; index < files.count; ++index) {
    void* const library = dlopen(files.paths[index], RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) unreachable = true;
    else if (take(library, entries)) return lookup::found;
  }
  return unreachable ? lookup::unreachable : lookup::absent;
}

}  // namespace

namespace openmp_runtime_search {

constinit published_search<openmp_runtime> runtime;

const openmp_runtime* search() {
  // The dynamic linker may set errno; the caller's errno is its own.
  const int saved_errno = errno;
  openmp_runtime entries{};
  lookup outcome = look_up(entries);
  for (int attempt = 1; outcome == lookup::unreachable && attempt < attempts; ++attempt) {
    const timespec millisecond{0, 1'000'000};
    nanosleep(&millisecond, nullptr);
    outcome = look_up(entries);
  }
  // Nor is a failure of ours left for the program's own dlerror.
  dlerror();
  errno = saved_errno;
  if (outcome == lookup::unreachable) return nullptr;
  return runtime.publish(outcome == lookup::found ? &entries : nullptr);
}

}  // namespace openmp_runtime_search

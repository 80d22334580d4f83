#include "omp/openmp_runtime.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <time.h>

#include <cstring>

#include "frame/runtime_search.h"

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
         dladdr(static_cast<const void*>(&openmp_runtime_found), &ours) != 0 &&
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
// the one-thread ones. Each entry is the runtime's routine of its name, with
// omp_ before it and an underscore after it.
bool resolve_all(void* library, openmp_runtime& entries) {
#define QEL_RESOLVE(entry) resolve(library, "omp_" #entry "_", entries.entry)
  return QEL_RESOLVE(get_num_threads) && QEL_RESOLVE(get_max_threads) &&
         QEL_RESOLVE(get_thread_num) && QEL_RESOLVE(get_num_procs) && QEL_RESOLVE(in_parallel) &&
         QEL_RESOLVE(get_dynamic) && QEL_RESOLVE(get_nested) && QEL_RESOLVE(set_num_threads) &&
         QEL_RESOLVE(set_dynamic) && QEL_RESOLVE(set_nested) && QEL_RESOLVE(init_lock) &&
         QEL_RESOLVE(destroy_lock) && QEL_RESOLVE(set_lock) && QEL_RESOLVE(unset_lock) &&
         QEL_RESOLVE(test_lock);
#undef QEL_RESOLVE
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

search_outcome look_up(openmp_runtime& entries) {
  // RTLD_NOLOAD: only a runtime the process already has; loading one
  // would not make the program parallel.
  for (const char* soname : runtime_sonames)
    if (take(dlopen(soname, RTLD_LAZY | RTLD_NOLOAD), entries)) return search_outcome::found;
  // None by name: either the process has none, or the dynamic linker could
  // not open one (its first open of an object allocates, and may fail).
  // Opened by the path in its list, a file it has loaded fails only so.
  runtime_files files;
  dl_iterate_phdr(note_runtime_file, &files);
  bool unreachable = false;
  for (int index = 0; index < files.count; ++index) {
    void* const library = dlopen(files.paths[index], RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
      unreachable = true;
    else if (take(library, entries))
      return search_outcome::found;
  }
  return unreachable ? search_outcome::unreachable : search_outcome::absent;
}

search_outcome look_up_a_while(openmp_runtime& entries) {
  search_outcome outcome = look_up(entries);
  for (int attempt = 1; outcome == search_outcome::unreachable && attempt < attempts; ++attempt) {
    const timespec millisecond{0, 1'000'000};
    nanosleep(&millisecond, nullptr);
    outcome = look_up(entries);
  }
  return outcome;
}

[[gnu::cold]] const openmp_runtime* search() {
  return search_and_publish(openmp_runtime_found, look_up_a_while);
}

}  // namespace

constinit published_search<openmp_runtime> openmp_runtime_found(search);

#include "unitio/gfortran/gfortran_runtime.h"

#include <dlfcn.h>

#include "frame/linked_entries.h"
#include "frame/runtime_search.h"

namespace {

// The interface version of libgfortran.so.5 that has these entry points.
constexpr const char* gfortran_version = "GFORTRAN_8";

// A static program has no dynamic symbols: there the companion archive's
// list has them.
template <typename Function>
bool find_entry(Function& entry, const char* name) {
  if (auto linked = linked_entry(qel_linked_gfortran_entries, name))
    entry = reinterpret_cast<Function>(linked);
  else
    entry = reinterpret_cast<Function>(dlvsym(RTLD_DEFAULT, name, gfortran_version));
  return entry != nullptr;
}

bool find_gfortran(gfortran_runtime& found) {
  return find_entry(found.unit_descriptor, "_gfortran_fnum_i4") &&
         find_entry(found.get_character, "_gfortran_fgetc") &&
         find_entry(found.put_character, "_gfortran_fputc") &&
         find_entry(found.flush, "_gfortran_flush_i4") &&
         find_entry(found.seek, "_gfortran_fseek_sub") && find_entry(found.tell, "_gfortran_ftell");
}

[[gnu::cold]] const gfortran_runtime* search();

}  // namespace

constinit published_search<gfortran_runtime> gfortran_runtime_found(search);

namespace {

const gfortran_runtime* search() {
  return search_and_publish(gfortran_runtime_found, find_gfortran);
}

}  // namespace

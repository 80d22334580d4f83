// Entry points of a runtime linked into a static program, where the dynamic
// linker has no symbols to search: the gfortran companion archive
// (libqel_gfortran.a, src/companion/) lists them, and in every other
// program, and in the shared library, the list is absent.
#pragma once

#include <cstring>

extern "C" {
struct qel_linked_entry {
  const char* name;  // null ends the list
  void (*address)();
};

// Hidden: the shared library never takes it from the program, and so reads
// null there.
extern const qel_linked_entry qel_linked_gfortran_entries[]
    __attribute__((weak, visibility("hidden")));
}

// The entry called name in the list, or null.
inline void (*linked_entry(const qel_linked_entry* list, const char* name))() {
  if (list == nullptr) return nullptr;
  for (; list->name != nullptr; ++list)
    if (std::strcmp(list->name, name) == 0) return list->address;
  return nullptr;
}

// The unit buffer, allocated (with malloc, every mark at the base) when a
// transfer first needs it, and freed when the unit is connected again or
// closed.
#include <cstdlib>

#include "runtime.h"

namespace qelrt {

namespace {

void set_marks(unit_record& unit, char* base, char* end) {
  unit.buffer_base = base;
  unit.buffer_end = end;
  unit.data_start = base;
  unit.cursor = base;
  unit.data_end = base;
  for (char*& mark : unit.spare_marks) mark = base;
}

}  // namespace

bool ensure_buffer(unit_entry& entry) {
  if (entry.buffer_base != nullptr) return true;
  if (entry.buffer_size == 0) entry.buffer_size = default_buffer_size;
  auto* base = static_cast<char*>(std::malloc(entry.buffer_size));
  if (base == nullptr) return false;
  set_marks(entry, base, base + entry.buffer_size);
  return true;
}

void empty_buffer(unit_entry& entry) {
  entry.data_start = entry.buffer_base;
  entry.cursor = entry.buffer_base;
  entry.data_end = entry.buffer_base;
}

void free_buffer(unit_entry& entry) {
  std::free(entry.buffer_base);
  set_marks(entry, nullptr, nullptr);
}

}  // namespace qelrt

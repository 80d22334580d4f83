// Flushing every unit: on demand (before fork and commands), at cleanup and
// at normal process exit.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "export.h"
#include "initialisation.h"
#include "qelrt/errno_kept.h"
#include "qelrt/errors.h"
#include "runtime.h"
#include "units.h"

using namespace qelrt;

namespace {

// A unit that another thread has is waited for only when it may hold output:
// a reader blocked on its input must not stop a flush of every unit.
bool hold_for_flush(unit_entry& entry) {
  if (try_hold(entry)) return true;
  if (!entry.may_hold_output.load()) return false;
  hold(entry);
  return true;
}

// Output that cannot be written as the process ends is lost: say so on
// standard error rather than end as if it had been written.
void report_unwritten(const unit_entry& entry, int status) {
  if (status == 0) return;
  char line[256];
  const int length = std::snprintf(line, sizeof line, "unit %lld: output not written: %s\n",
                                   static_cast<long long>(entry.number), error_text(status));
  if (length > 0)
    (void)!write(STDERR_FILENO, line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
}

}  // namespace

// Both work as the first call of a program too: the preconnected units, and
// so the standard streams, are made first.
extern "C" QELRT_EXPORT std::int32_t __f90_flush_all(void) {
  const errno_kept kept;
  ensure_initialised();
  std::int32_t first_error = 0;
  for (unit_entry* entry : all_entries()) {
    if (!hold_for_flush(*entry)) continue;
    std::int32_t status = (entry->state & unit_open) != 0 ? flush_open_unit(*entry) : 0;
    release(*entry);
    if (first_error == 0) first_error = status;
  }
  return first_error;
}

// Units the runtime owns are closed; the standard streams are only flushed.
extern "C" QELRT_EXPORT void __f90_cleanup(void) {
  ensure_initialised();
  for (unit_entry* entry : all_entries()) {
    if (!hold_for_flush(*entry)) continue;
    if ((entry->state & unit_open) != 0)
      report_unwritten(*entry, entry->owns_file ? close_unit(*entry) : flush_open_unit(*entry));
    release(*entry);
  }
}

namespace {

// glibc runs the destructors of shared objects before it flushes stdio, so
// output pending here still reaches the streams. After __f90_cleanup only
// the standard units are open, and flushing them again is harmless. A unit
// another thread holds is skipped rather than waited for: exit must not
// hang.
[[gnu::destructor]] void flush_at_exit() {
  for (unit_entry* entry : all_entries()) {
    if (!try_hold(*entry)) continue;
    if ((entry->state & unit_open) != 0) report_unwritten(*entry, flush_open_unit(*entry));
    release(*entry);
  }
}

}  // namespace

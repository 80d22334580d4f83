// The work of the module vel_io_handlers (io_handler.f90): storing and
// reading a unit's I/O error handler in its unit record, or, for a unit of
// the program's own runtime (gfortran's, flang's), which has no field for
// one, in a table of the library's.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "frame/width.h"
#include "qelrt/after_fork.h"
#include "unitio/descriptor_file.h"
#include "unitio/program_units.h"
#include "unitio/unit_guard.h"

namespace {

// The connection a handler was set on, as far as the runtime tells it: the
// descriptor and its file where the runtime gives the unit's descriptor
// (gfortran's units, flang's standard ones), nothing otherwise. A unit
// closed and opened again on another connection has no handler.
descriptor_file connection_of(std::int32_t unit) {
  const errno_kept kept;
  return file_of(program_unit_descriptor(unit, false));
}

struct program_unit_handler {
  std::int32_t unit;
  descriptor_file on;
  io_error_handler handler;
};

// One entry for each unit number given a handler; its lock is held for the
// table alone, never across a call into a runtime. A fork waits for it, and
// the child gets it back free; it takes part from the first use.
constinit pthread_mutex_t program_handlers_lock = PTHREAD_MUTEX_INITIALIZER;
program_unit_handler* program_handlers = nullptr;
std::size_t program_handler_count = 0;
std::size_t program_handler_capacity = 0;
std::atomic<bool> taking_part_in_forks{false};

void lock_program_handlers() {
  if (!taking_part_in_forks.load(std::memory_order_relaxed)) {
    qelrt::after_fork::take_part(qelrt::after_fork::participant::io_handlers,
                                 &program_handlers_lock, nullptr);
    taking_part_in_forks.store(true, std::memory_order_relaxed);
  }
  pthread_mutex_lock(&program_handlers_lock);
}

// When the library is unloaded.
[[gnu::destructor]] void leave_forks() {
  qelrt::after_fork::leave(qelrt::after_fork::participant::io_handlers);
}

program_unit_handler* entry_of(std::int32_t unit) {
  for (std::size_t index = 0; index < program_handler_count; ++index)
    if (program_handlers[index].unit == unit) return &program_handlers[index];
  return nullptr;
}

// Keeps handler for the unit: 0, or ENOMEM when the table cannot grow.
int keep_program_handler(std::int32_t unit, io_error_handler handler) {
  const descriptor_file on = connection_of(unit);
  lock_program_handlers();
  program_unit_handler* entry = entry_of(unit);
  if (entry == nullptr && program_handler_count == program_handler_capacity) {
    const std::size_t capacity = program_handler_capacity == 0 ? 8 : 2 * program_handler_capacity;
    void* const grown = std::realloc(program_handlers, capacity * sizeof(program_unit_handler));
    if (grown != nullptr) {
      program_handlers = static_cast<program_unit_handler*>(grown);
      program_handler_capacity = capacity;
    }
  }
  if (entry == nullptr && program_handler_count < program_handler_capacity)
    entry = &program_handlers[program_handler_count++];
  if (entry != nullptr) *entry = program_unit_handler{unit, on, handler};
  pthread_mutex_unlock(&program_handlers_lock);
  return entry != nullptr ? 0 : ENOMEM;
}

// The handler kept for the unit on the connection it has now, or null.
io_error_handler program_handler(std::int32_t unit) {
  const descriptor_file on = connection_of(unit);
  lock_program_handlers();
  const program_unit_handler* entry = entry_of(unit);
  const io_error_handler handler = entry != nullptr && entry->on == on ? entry->handler : nullptr;
  pthread_mutex_unlock(&program_handlers_lock);
  return handler;
}

// Runs work on the unit's record when our runtime has it open, else
// program_work on its number when the program's runtime has. STATUS gets
// 0, or the failure, which then also goes into errno; our unit is released
// on every path, and before the program's runtime is asked.
template <typename Work, typename ProgramWork>
void on_open_unit(const std::int64_t* unit, std::int32_t* status, Work work,
                  ProgramWork program_work) {
  unit_guard held(*unit);
  if (held.failed()) {
    *status = held.failure_in_errno();
    return;
  }
  if (held.is_open()) {
    work(held.unit());
    *status = 0;
    return;
  }
  held.release();
  // The program's runtimes take 32-bit numbers only.
  if (!std::in_range<std::int32_t>(*unit) || !program_unit_open(static_cast<std::int32_t>(*unit))) {
    *status = held.not_open_failure();
    return;
  }
  const int failure = program_work(static_cast<std::int32_t>(*unit));
  *status = failure != 0 ? errno_status(failure) : 0;
}

}  // namespace

// HANDLER arrives as the procedure's address, the way Fortran passes a
// procedure argument.
extern "C" void __f95_set_io_err_handler_(const std::int64_t* unit, io_error_handler handler,
                                          std::int32_t* status) {
  on_open_unit(
      unit, status, [handler](unit_record& record) { record.error_handler = handler; },
      [handler](std::int32_t number) { return keep_program_handler(number, handler); });
}

// HANDLER is written only on success.
extern "C" void __f95_get_io_err_handler_(const std::int64_t* unit, address_integer* handler,
                                          std::int32_t* status) {
  on_open_unit(
      unit, status,
      [handler](const unit_record& record) {
        *handler = reinterpret_cast<address_integer>(record.error_handler);
      },
      [handler](std::int32_t number) {
        *handler = reinterpret_cast<address_integer>(program_handler(number));
        return 0;
      });
}

// The module procedures under their own external names (module, a dot,
// procedure, an underscore), which no C++ identifier can spell. They take
// the same arguments as the bodies above, so they are those bodies; under
// gfortran's names the module's procedures pass the arguments on.
extern "C" __typeof__(__f95_set_io_err_handler_) module_set_io_err_handler __asm__(
    "vel_io_handlers.set_io_err_handler_")
    __attribute__((alias("__f95_set_io_err_handler_"), visibility("default")));
extern "C" __typeof__(__f95_get_io_err_handler_) module_get_io_err_handler __asm__(
    "vel_io_handlers.get_io_err_handler_")
    __attribute__((alias("__f95_get_io_err_handler_"), visibility("default")));

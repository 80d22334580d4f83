// The work of the module vel_io_handlers (io_handler.f90): storing and
// reading a unit's I/O error handler in its unit record.
#include <cerrno>
#include <cstdint>

#include "frame/width.h"
#include "unitio/unit_guard.h"

namespace {

// Runs work on the unit when it is open. STATUS gets 0, or the failure,
// which then also goes into errno; the unit is released on every path.
template <typename Work>
void on_open_unit(const std::int64_t* unit, std::int32_t* status, Work work) {
  const unit_guard held(*unit);
  if (held.failed()) {
    *status = held.failure_in_errno();
    return;
  }
  if (!held.is_open()) {
    *status = held.not_open_failure();
    return;
  }
  work(held.unit());
  *status = 0;
}

}  // namespace

// HANDLER arrives as the procedure's address, the way Fortran passes a
// procedure argument.
extern "C" void __f95_set_io_err_handler_(const std::int64_t* unit, io_error_handler handler,
                                          std::int32_t* status) {
  on_open_unit(unit, status, [handler](unit_record& record) { record.error_handler = handler; });
}

// HANDLER is written only on success.
extern "C" void __f95_get_io_err_handler_(const std::int64_t* unit, address_integer* handler,
                                          std::int32_t* status) {
  on_open_unit(unit, status, [handler](const unit_record& record) {
    *handler = reinterpret_cast<address_integer>(record.error_handler);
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

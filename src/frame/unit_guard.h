// The common order of every routine that works on a numbered unit:
// initialise the runtime, refuse a negative unit number, look the unit up
// (which holds it), and release it on every path out.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime.h"
#include "status.h"

// Initialises the runtime unless that is done: 0 or the runtime's number.
inline std::int32_t initialise_runtime() {
  return runtime_initialised() ? 0 : __f90_initio_r();
}

// The descriptor behind a unit: its stream's when it has one.
inline int unit_descriptor(const unit_record& unit) {
  return unit.stream != nullptr ? fileno(unit.stream) : unit.fd;
}

// A unit held for the length of a routine. When status() is not 0 nothing
// is held and status() is the number to report (the caller decides whether
// it goes into errno); otherwise the unit is released when the guard ends.
class unit_guard {
 public:
  // Initialises with __f90_initio_r, whose failure is reported.
  explicit unit_guard(std::int64_t number) : status_(initialise_runtime()) {
    if (status_ == 0) look_up(number);
  }

  // For the terminal queries: initialises with __f90_initio_f, naming the
  // caller by its location code, and goes on whatever that gives.
  unit_guard(std::int64_t number, const std::int32_t& query_location) {
    if (!runtime_initialised()) __f90_initio_f(&query_location);
    look_up(number);
  }

  ~unit_guard() {
    if (unit_ != nullptr) __f90_release_unit(unit_);
  }
  unit_guard(const unit_guard&) = delete;
  unit_guard& operator=(const unit_guard&) = delete;

  int status() const { return status_; }
  bool failed() const { return status_ != 0; }
  // Stores the failure in errno and returns it.
  int failure_in_errno() const { return errno_status(status_); }

  unit_record& unit() const { return *unit_; }
  unit_record* operator->() const { return unit_; }
  bool is_open() const { return (unit_->state & unit_open) != 0; }

 private:
  void look_up(std::int64_t number) {
    status_ = number < 0 ? error_negative_unit
                         : __f90_get_numbered_unit_r(&unit_, number);
    if (status_ != 0) unit_ = nullptr;
  }

  unit_record* unit_ = nullptr;
  std::int32_t status_ = 0;
};

// The default input or output unit, held likewise (these lookups cannot
// fail; the runtime must be initialised first).
class default_unit_guard {
 public:
  explicit default_unit_guard(unit_record* held) : unit_(held) {}
  ~default_unit_guard() { release(); }
  default_unit_guard(const default_unit_guard&) = delete;
  default_unit_guard& operator=(const default_unit_guard&) = delete;

  // Ends the hold early (before falling back to the standard streams).
  void release() {
    if (unit_ != nullptr) __f90_release_unit(unit_);
    unit_ = nullptr;
  }

  unit_record& unit() const { return *unit_; }
  unit_record* operator->() const { return unit_; }
  bool is_open() const { return (unit_->state & unit_open) != 0; }

 private:
  unit_record* unit_;
};

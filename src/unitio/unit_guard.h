// The common order of every routine that works on a numbered unit of our
// runtime: initialise the runtime, look the unit up (which holds it), and
// release it on every path out. A negative number is never ours: nothing
// is held, and the unit dispatcher asks the other runtimes.
//
// A unit is ours to serve when it is open in our runtime, except our
// preconnected standard streams in a program that has a Fortran runtime of
// its own: there units 0, 5 and 6 are the program's (unitio/program_units.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>

#include "frame/runtime.h"
#include "frame/status.h"
#include "qelrt/unit_record.h"
#include "unitio/program_units.h"

// The descriptor behind a unit: its stream's when it has one.
inline int unit_descriptor(const unit_record& unit) {
  // A stream of the runtime's own making names no descriptor outside glibc,
  // where the runtime cannot give it one.
  const int stream_descriptor = unit.stream != nullptr ? fileno(unit.stream) : -1;
  return stream_descriptor >= 0 ? stream_descriptor : unit.fd;
}

// Whether a held unit is open and ours to serve (see above).
inline bool serves_unit(const unit_record& unit) {
  const std::uint32_t state = unit.state;
  if ((state & unit_open) == 0) return false;
  return (state & unit_preconnected) == 0 || !program_runtime_present();
}

// A unit held for the length of a routine. When status() is not 0 nothing
// is held and status() is the number to report (the caller decides whether
// it goes into errno); otherwise the unit is released when the guard ends.
//
// Where the runtime allows it (one thread, an initialised runtime, a
// unit whose record exists) the unit is held by the runtime's inline
// lookup, which implies the first two steps, and a unit number without a
// record is known not open the same way; everything else takes the common
// order through the runtime's operations, out of line.
class unit_guard {
 public:
  // Initialises with __f90_initio_r, whose failure is reported.
  explicit unit_guard(std::int64_t number) : number_(number) {
    // A number the runtime has no record of is not open here; the other
    // runtimes' units are such numbers, and need no call out of line.
    const qelrt::direct_lookup direct = qelrt::look_up_directly(number, hold_);
    if (direct != qelrt::direct_lookup::unknown) return;
    const lookup_result found = look_up(number);
    hold_.unit = found.unit;
    status_ = found.status;
    through_runtime_ = true;
  }

  // For the terminal queries: initialises with __f90_initio_f, naming the
  // caller by its location code, and goes on whatever that gives.
  unit_guard(std::int64_t number, const std::int32_t& query_location) : number_(number) {
    if (qelrt::hold_directly(number, hold_)) return;
    if (!runtime_initialised()) __f90_initio_f(&query_location);
    const lookup_result found = look_up_initialised(number);
    hold_.unit = found.unit;
    status_ = found.status;
    through_runtime_ = true;
  }

  // Holds nothing and reports status: a failure found before the lookup.
  static unit_guard failure(std::int32_t status) { return unit_guard(status, nothing_held{}); }

  ~unit_guard() { release(); }

  // Ends the hold early (before the unit is looked for elsewhere).
  void release() {
    if (hold_.unit == nullptr) return;
    if (through_runtime_)
      __f90_release_unit(hold_.unit);
    else
      qelrt::release_directly(hold_);
    hold_.unit = nullptr;
  }
  unit_guard(const unit_guard&) = delete;
  unit_guard& operator=(const unit_guard&) = delete;

  int status() const { return status_; }
  bool failed() const { return status_ != 0; }
  // Stores the failure in errno and returns it.
  int failure_in_errno() const { return errno_status(status_); }

  unit_record& unit() const { return *hold_.unit; }
  unit_record* operator->() const { return hold_.unit; }
  // Not open when nothing is held: a number without a record.
  bool is_open() const { return hold_.unit != nullptr && serves_unit(*hold_.unit); }

  // The descriptor behind the unit, ours or another runtime's for a unit
  // we do not serve; -1 when it is open in none or the lookup failed.
  int descriptor() const { return descriptor_from(false); }
  // The same, from the runtimes whose units may get a stream.
  int descriptor_for_stream() const { return descriptor_from(true); }

  // The refusal of a unit open nowhere, in errno as well.
  int not_open_failure() const { return ::not_open_failure(number_); }

 private:
  struct nothing_held {};
  unit_guard(std::int32_t status, nothing_held) : status_(status) {}

  int descriptor_from(bool streams) const {
    if (failed()) return -1;
    if (is_open()) return unit_descriptor(*hold_.unit);
    if (!std::in_range<std::int32_t>(number_)) return -1;
    return program_unit_descriptor(static_cast<std::int32_t>(number_), streams);
  }

  struct lookup_result {
    unit_record* unit;
    std::int32_t status;
  };

  // The common order through the runtime's operations.
  [[gnu::noinline]] static lookup_result look_up(std::int64_t number) {
    if (std::int32_t status = initialise_runtime(); status != 0) return {nullptr, status};
    return look_up_initialised(number);
  }

  [[gnu::noinline]] static lookup_result look_up_initialised(std::int64_t number) {
    if (number < 0) return {nullptr, 0};
    unit_record* unit = nullptr;
    const std::int32_t status = __f90_get_numbered_unit_r(&unit, number);
    if (status != 0) return {nullptr, status};
    return {unit, 0};
  }

  qelrt::direct_hold hold_;
  std::int64_t number_ = -1;
  std::int32_t status_ = 0;
  bool through_runtime_ = false;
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
  bool is_open() const { return serves_unit(*unit_); }

 private:
  unit_record* unit_;
};

// The entry of the routines that return -1 on failure: initialise, refuse a
// missing unit argument with 1056, then the unit guard's order. Every
// failure up to the lookup goes into errno; a unit that is not open leaves
// errno alone. The unit is released when the guard ends.
class handle_guard {
 public:
  explicit handle_guard(const std::int32_t* lunit)
      : held_(enter(lunit)), number_(lunit != nullptr ? *lunit : 0) {
    if (held_.failed()) held_.failure_in_errno();
  }
  handle_guard(const handle_guard&) = delete;
  handle_guard& operator=(const handle_guard&) = delete;

  // Whether the unit is held and ours; if not, the routine looks at
  // descriptor(), which is -1 when the unit is open nowhere (with 1001 in
  // errno for a negative number).
  bool is_open() const { return !held_.failed() && held_.is_open(); }
  unit_record& unit() const { return held_.unit(); }
  int descriptor() const { return refused_when_negative(held_.descriptor()); }
  int descriptor_for_stream() const { return refused_when_negative(held_.descriptor_for_stream()); }

 private:
  int refused_when_negative(int descriptor) const {
    if (descriptor < 0 && !held_.failed() && number_ < 0) held_.not_open_failure();
    return descriptor;
  }

  static unit_guard enter(const std::int32_t* lunit) {
    if (const std::int32_t status = initialise_runtime(); status != 0)
      return unit_guard::failure(status);
    if (lunit == nullptr) return unit_guard::failure(error_no_unit);
    return unit_guard(*lunit);
  }

  unit_guard held_;
  std::int32_t number_;
};

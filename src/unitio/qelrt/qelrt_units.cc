#include "unitio/qelrt/qelrt_units.h"

#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

// How an operation gives a failure of the lookup: as a status, or as minus
// the number in place of a position.
enum class failure_as { status, negated };

// Runs work on the unit when our runtime has it open: served with what work
// gives, or with the failure of the lookup, which initialises the runtime
// first (in errno as well); not open here when our runtime does not serve
// the unit. A negative number is never ours: the guard holds nothing.
template <typename Work>
unit_outcome on_held_unit(std::int32_t number, Work work, failure_as given = failure_as::status) {
  unit_guard held(number);
  if (held.failed()) {
    const int failure = held.failure_in_errno();
    return unit_outcome::served(given == failure_as::status ? failure : -failure);
  }
  if (!held.is_open()) return unit_outcome::not_open_here();
  return unit_outcome::served(work(held.unit()));
}

}  // namespace

bool qelrt_units::present() { return true; }

bool qelrt_units::has_open(std::int32_t unit) {
  const unit_guard held(unit);
  return !held.failed() && held.is_open();
}

unit_outcome qelrt_units::read_character(std::int32_t unit, char* ch, hidden_length ch_len,
                                         end_mark mark) {
  return on_held_unit(unit,
                      [&](unit_record& held) { return ::read_character(held, ch, ch_len, mark); });
}

unit_outcome qelrt_units::write_character(std::int32_t unit, const char* ch, hidden_length ch_len) {
  return on_held_unit(unit, [&](unit_record& held) { return ::write_character(held, ch, ch_len); });
}

unit_outcome qelrt_units::flush(std::int32_t unit) {
  return on_held_unit(unit, [](unit_record& held) { return flush_output(held); });
}

// getfilep_ attaches a stream to our units itself.
unit_outcome qelrt_units::write_pending(std::int32_t) { return unit_outcome::not_open_here(); }

unit_outcome qelrt_units::seek(std::int32_t unit, std::int64_t offset, int from,
                               offset_width width) {
  return on_held_unit(unit,
                      [&](unit_record& held) { return seek_unit(held, offset, from, width); });
}

unit_outcome qelrt_units::tell(std::int32_t unit, offset_width width) {
  return on_held_unit(
      unit, [&](unit_record& held) { return tell_unit(held, width); }, failure_as::negated);
}

unit_outcome qelrt_units::descriptor(std::int32_t unit) {
  return on_held_unit(unit, [](unit_record& held) { return unit_descriptor(held); });
}

void qelrt_units::flush_all() { __f90_flush_all(); }

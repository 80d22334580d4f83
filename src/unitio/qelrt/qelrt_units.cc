#include "unitio/qelrt/qelrt_units.h"

#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

// How an operation gives a failure of the lookup: as a status, or as minus
// the number in place of a position.
enum class failure_as { status, negated };

// Runs work on the unit when our runtime has it open: served with what work
// gives, or with the lookup's failure (in errno); not open here when our
// runtime does not serve the unit (a negative number never is ours).
template <typename Work>
unit_outcome on_held_unit(std::int32_t number, Work work, failure_as given = failure_as::status) {
  if (number < 0) return unit_outcome::not_open_here();
  unit_guard held(number);
  if (held.failed()) {
    const int failure = held.failure_in_errno();
    return unit_outcome::served(given == failure_as::status ? failure : -failure);
  }
  if (!held.is_open()) return unit_outcome::not_open_here();
  return unit_outcome::served(work(held.unit()));
}

unit_outcome read_character(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark) {
  return on_held_unit(unit, [&](unit_record& held) {
    return read_character(held, ch, ch_len, mark);
  });
}

unit_outcome write_character(std::int32_t unit, const char* ch, hidden_length ch_len) {
  return on_held_unit(unit,
                      [&](unit_record& held) { return write_character(held, ch, ch_len); });
}

unit_outcome flush(std::int32_t unit) {
  return on_held_unit(unit, [](unit_record& held) { return flush_output(held); });
}

unit_outcome seek(std::int32_t unit, std::int64_t offset, int from, offset_width width) {
  return on_held_unit(unit, [&](unit_record& held) {
    return seek_unit(held, offset, from, width);
  });
}

unit_outcome tell(std::int32_t unit, offset_width width) {
  return on_held_unit(
      unit, [&](unit_record& held) { return tell_unit(held, width); }, failure_as::negated);
}

unit_outcome descriptor(std::int32_t unit) {
  return on_held_unit(unit, [](unit_record& held) { return unit_descriptor(held); });
}

// getfilep_ attaches a stream to our units itself.
unit_outcome write_pending(std::int32_t) { return unit_outcome::not_open_here(); }

void flush_all() { __f90_flush_all(); }

bool present() { return true; }

}  // namespace

constinit const unit_provider qelrt_units = {
    .present = present,
    .read_character = read_character,
    .write_character = write_character,
    .flush = flush,
    .write_pending = write_pending,
    .seek = seek,
    .tell = tell,
    .descriptor = descriptor,
    .flush_all = flush_all,
    .gives_streams = true,
    .keeps_standard_streams = false,
};

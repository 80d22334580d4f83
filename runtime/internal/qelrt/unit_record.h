// The unit record, the unit table and the inline hold: internal to libqelrt
// and libqel, which are built together and never installed. libqel reaches
// the table's symbol and the hold lock's slow path through libqelrt's
// private version node, so a libqel runs only beside its own libqelrt.
#pragma once

#include <qelrt/unit.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qelrt/one_thread.h"

extern "C" {

// State flag bits of a unit record.
enum : std::uint32_t {
  unit_open = 0x1,
  unit_seek_cleared = 0x2 | 0x40 | 0x80,
  unit_reading = 0x100,  // bytes from cursor to data end are read ahead
  unit_writing = 0x200,  // bytes from data start to data end may not be on the file
  unit_readable = 0x400,
  unit_writable = 0x800,
  // The runtime's own: a standard stream connected at initialisation rather
  // than through the connection API.
  unit_preconnected = 0x1000,
  // The runtime's own: the pending output in the unit buffer (writing
  // state) is output that the unit's file refused. Nothing more is taken
  // until it is written: each write, flush, read or seek writes it first or
  // reports the refusal again.
  unit_output_kept = 0x2000,
  // The unit's stream was handed to the program, which may use it from any
  // thread with stdio's own locking calls: every hold takes the stream's
  // lock too, and so no inline hold is taken in a process with several
  // threads. Set by whoever hands it out; cleared when the unit closes.
  unit_stream_given = 0x4000,
};

// An I/O error handler: the address of a Fortran procedure.
using io_error_handler = void (*)();

// The part of a unit that the service library reads and writes. The runtime's
// own bookkeeping (holder, connection details) lives beside it and is never
// seen here; of the unit's lock, only the inline hold below knows.
//
// The state bits and buffer marks are the protocol's (qelrt/protocol.h,
// which says what they mean): only its operations change them. libqel's
// inline byte path reads them, and while the unit is already reading (or
// free to write) only moves the cursor over the read-ahead or puts a byte
// into the stream.
struct unit_record {
  std::uint32_t state;
  std::int32_t fd;        // used when stream is null
  std::FILE* stream;      // the unit's stdio stream, or null
  std::int64_t position;  // the runtime's own counter; a seek sets it to 0
  std::uint32_t buffer_size;
  char* buffer_base;  // null until allocated (with malloc)
  char* buffer_end;
  char* data_start;
  char* cursor;
  char* data_end;
  char* spare_marks[4];
  io_error_handler error_handler;
};

// For the inline lookup below: every unit that has a record, by number, in
// mask + 1 slots (a power of two) probed from unit_slot_hash(number) & mask,
// one after the other. A block is published whole (its mask with its
// slots) and never freed, so that a thread may probe one that a growing
// table has just replaced; a slot is filled number first, then unit, with
// release order, and never emptied.
struct qelrt_unit_slot {
  std::int64_t number;
  unit_record* unit;  // null: a free slot, where the probe for a number ends
};
struct qelrt_unit_slots {
  std::size_t mask;
  qelrt_unit_slots* replaced;  // the block this one took the place of
  qelrt_unit_slot* slots() { return reinterpret_cast<qelrt_unit_slot*>(this + 1); }
};
// What the inline lookup reads. slots: the current block, or null while no
// lookup may be made inline (the runtime not initialised, or a test fault
// of lookups armed). last_number and last_unit: the unit the inline lookup
// of a process with one thread found last, which the runtime forgets
// whenever it publishes slots (none: a number below every 32-bit unit
// number). A number keeps its record for good, so a unit remembered while
// lookups are allowed never goes stale; one found there needs no look at
// the slots.
struct qelrt_direct_lookups {
  qelrt_unit_slots* slots;
  std::int64_t last_number;
  unit_record* last_unit;
};
inline constexpr std::int64_t qelrt_no_unit_number = INT64_MIN;
extern qelrt_direct_lookups qelrt_direct;

}  // extern "C"

// The inline fast path of __f90_get_numbered_unit_r and __f90_release_unit,
// as a C library's getc macro is of its stream functions. A unit whose
// record exists is held by finding it: in a process that has one thread
// with no lock at all, in one that has several with the unit's own lock
// when nobody else has it. That hold leaves the unit's stream unlocked: the
// stream is touched only under a hold of its unit, unless it was handed out
// (unit_stream_given), and then the hold is left to the operations. Its
// release does what __f90_release_unit does: it unlocks a stream that was
// attached (and so locked) during the hold, then the unit.
namespace qelrt {

// The lock of a unit that every hold takes in a process with several
// threads: 0 free, 1 held, 2 held with a thread waiting for it (on a
// futex). Taking and giving back a free lock are one atomic operation
// each, inline; only a lock another thread has goes to the runtime.
class hold_lock {
 public:
  constexpr hold_lock() = default;
  hold_lock(const hold_lock&) = delete;
  hold_lock& operator=(const hold_lock&) = delete;

  bool try_lock() {
    std::uint32_t free = 0;
    return __atomic_compare_exchange_n(&state_, &free, 1, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
  }
  void lock() {
    if (!try_lock()) wait_for_lock();
  }
  void unlock() {
    if (__atomic_exchange_n(&state_, 0, __ATOMIC_RELEASE) == 2) wake_waiter();
  }
  // In the child of fork, where the thread that had it is gone: free again.
  // True when it was taken.
  bool start_afresh() { return __atomic_exchange_n(&state_, 0, __ATOMIC_RELAXED) != 0; }

 private:
  void wait_for_lock();
  void wake_waiter();

  std::uint32_t state_ = 0;
};

// A unit record with its lock, as the table keeps every unit.
struct lockable_record : unit_record {
  constexpr lockable_record() : unit_record{} {}
  hold_lock lock;
};

// A hold taken inline, and what its release needs.
struct direct_hold {
  unit_record* unit = nullptr;
  std::FILE* stream_at_lookup = nullptr;
  bool locked = false;
};

// Where a unit's probe starts, masked: the middle bits of a Fibonacci
// product, where every bit of the number has reached.
inline std::uint64_t unit_slot_hash(std::int64_t number) {
  return (static_cast<std::uint64_t>(number) * 0x9E3779B97F4A7C15u) >> 32;
}

// The unit of number in a published block, or null: its probe ends at the
// first free slot (the table is never full). Safe beside a thread that
// fills slots: a slot's number is read only once its unit is seen, and was
// written before it.
inline unit_record* find_in_slots(qelrt_unit_slots& block, std::int64_t number) {
  qelrt_unit_slot* const slots = block.slots();
  std::size_t index = unit_slot_hash(number) & block.mask;
  for (;;) {
    unit_record* const unit = __atomic_load_n(&slots[index].unit, __ATOMIC_ACQUIRE);
    // Most numbers are found at their first slot.
    if (unit == nullptr || slots[index].number == number) [[likely]]
      return unit;
    index = (index + 1) & block.mask;
  }
}

enum class direct_lookup {
  held,     // the unit is held
  absent,   // the runtime is initialised and has no record of this unit
            // number (not negative): the unit is not open here
  unknown,  // ask __f90_get_numbered_unit_r
};

// Looks unit number up inline, holding it when it has a record, with the
// unit's lock where the process has several threads (locking, which the
// caller has just asked one_thread for). Unknown before initialisation,
// for a negative number (which never has a record), and with several
// threads for a unit that another thread holds or whose stream was handed
// out.
template <bool locking>
inline direct_lookup look_up_directly_as(std::int64_t number, direct_hold& hold) {
  unit_record* unit;
  if (!locking && qelrt_direct.last_number == number) [[likely]] {
    unit = qelrt_direct.last_unit;
  } else {
    qelrt_unit_slots* const block = __atomic_load_n(&qelrt_direct.slots, __ATOMIC_ACQUIRE);
    if (block == nullptr) return direct_lookup::unknown;
    unit = find_in_slots(*block, number);
    // A negative number has no record either, but its refusal is the
    // runtime's to give.
    if (unit == nullptr) return number < 0 ? direct_lookup::unknown : direct_lookup::absent;
    if constexpr (!locking) qelrt_direct.last_number = number, qelrt_direct.last_unit = unit;
  }
  if constexpr (locking) {
    hold_lock& lock = static_cast<lockable_record*>(unit)->lock;
    if (!lock.try_lock()) return direct_lookup::unknown;
    if ((unit->state & unit_stream_given) != 0) {
      lock.unlock();
      return direct_lookup::unknown;
    }
  }
  hold.unit = unit;
  hold.stream_at_lookup = unit->stream;
  hold.locked = locking;
  return direct_lookup::held;
}

// Whether the runtime is initialised and certainly has no unit number,
// without a hold: a negative number never has a record. A unit that another
// thread connects meanwhile is a race its caller loses either way.
inline bool known_absent(std::int64_t number) {
  qelrt_unit_slots* const block = __atomic_load_n(&qelrt_direct.slots, __ATOMIC_ACQUIRE);
  return block != nullptr && (number < 0 || find_in_slots(*block, number) == nullptr);
}

inline direct_lookup look_up_directly(std::int64_t number, direct_hold& hold) {
  return one_thread() ? look_up_directly_as<false>(number, hold)
                      : look_up_directly_as<true>(number, hold);
}

// Holds unit number inline and returns true, or returns false when the
// caller must call __f90_get_numbered_unit_r.
inline bool hold_directly(std::int64_t number, direct_hold& hold) {
  return look_up_directly(number, hold) == direct_lookup::held;
}

// Ends an inline hold of unit during which no stream was attached: its
// lock, where the hold took it.
inline void end_direct_hold(unit_record* unit, bool locked) {
  if (locked) static_cast<lockable_record*>(unit)->lock.unlock();
}

// Ends a hold taken by hold_directly.
inline void release_directly(const direct_hold& hold) {
  std::FILE* stream = hold.unit->stream;
  if (stream != hold.stream_at_lookup && stream != nullptr) funlockfile(stream);
  end_direct_hold(hold.unit, hold.locked);
}

}  // namespace qelrt

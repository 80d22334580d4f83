#include "unitio/gfortran/gfortran_units.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>

#include "frame/status.h"
#include "qelrt/one_thread.h"
#include "unitio/descriptor_file.h"
#include "unitio/gfortran/gfortran_runtime.h"
#include "unitio/program_units.h"
#include "unitio/unit_protocol.h"

namespace {

constexpr std::int32_t from_start = 0;

// A write of the runtime's own buffer that failed inside a call the runtime
// reported as done (its FPUTC writes the buffer when it is full, and drops
// a failure there). Its number stays the unit's: every later character
// write, flush and seek on the unit reports it, until the unit is closed (a
// new OPEN is another descriptor or another file). At most this many units
// at a time; a failure beyond them is reported by its own call only. The
// lock is only tried, never waited for: a child forked while another thread
// held it reports no kept failure rather than wait for good.
struct refused_unit {
  std::int32_t unit;
  descriptor_file file;
  int failure;
};

constexpr int refused_unit_count = 8;
constinit pthread_mutex_t refused_lock = PTHREAD_MUTEX_INITIALIZER;
refused_unit refused_units[refused_unit_count];
std::atomic<int> refused_kept{0};

// The failures of a write that the file refused (not an interruption, nor
// anything the runtime's other calls leave in errno).
bool is_write_refusal(int failure) {
  return failure == ENOSPC || failure == EFBIG || failure == EDQUOT || failure == EIO ||
         failure == EPIPE;
}

void keep_refusal(std::int32_t unit, int descriptor, int failure) {
  const errno_kept kept;
  const descriptor_file file = file_of(descriptor);
  if (file.descriptor < 0 || pthread_mutex_trylock(&refused_lock) != 0) return;
  refused_unit* slot = nullptr;
  for (refused_unit& candidate : refused_units) {
    if (candidate.failure != 0 && candidate.unit == unit) slot = &candidate;
    if (slot == nullptr && candidate.failure == 0) slot = &candidate;
  }
  if (slot != nullptr) {
    if (slot->failure == 0) refused_kept.fetch_add(1, std::memory_order_relaxed);
    *slot = refused_unit{unit, file, failure};
  }
  pthread_mutex_unlock(&refused_lock);
}

// Whether any unit has a failure kept: the one look the character path
// makes while none has.
bool refusals_kept() { return refused_kept.load(std::memory_order_relaxed) != 0; }

// The failure kept for the unit, on the descriptor it now has, or 0; a kept
// one of an earlier OPEN is forgotten.
[[gnu::noinline]] int kept_refusal_looked_up(std::int32_t unit, int descriptor) {
  const errno_kept kept;
  const descriptor_file file = file_of(descriptor);
  if (pthread_mutex_trylock(&refused_lock) != 0) return 0;
  int failure = 0;
  for (refused_unit& slot : refused_units) {
    if (slot.failure == 0 || slot.unit != unit) continue;
    if (file.descriptor >= 0 && slot.file == file) {
      failure = slot.failure;
    } else {
      slot.failure = 0;
      refused_kept.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  pthread_mutex_unlock(&refused_lock);
  return failure;
}

// The same, at once while no unit has a failure kept (every call but after
// a refused write).
inline int kept_refusal(std::int32_t unit, int descriptor) {
  return refusals_kept() ? kept_refusal_looked_up(unit, descriptor) : 0;
}

// What this thread last saw of a unit it wrote to: its descriptor, access
// mode and the logical position right after its last successful character
// transfer. While the runtime still reports that position nobody else
// moved the unit in between, and the access mode is taken as it was;
// anything else is looked at afresh, and so is every refusal and failure.
// A unit that cannot be positioned is known by its descriptor. Reads need
// no view: a read the unit refuses fails in the runtime, and only then is
// the unit looked at.
//
// The position cannot tell apart a unit closed and opened again read-only
// that the program's own statements brought to that very position: the
// runtime takes the character into its buffer, and only the write of the
// buffer fails (which flush_ reports). Nothing the runtime exports tells
// one OPEN from the next; a look at the descriptor on every character
// would, at the price of a system call each.
constexpr std::int64_t unpositioned = -1;
constexpr std::int64_t look_again = -2;

struct unit_view {
  std::int32_t unit = -1;
  std::int32_t descriptor = -1;
  std::uint32_t access = 0;
  std::int64_t position = look_again;
};

constexpr std::uint32_t view_count = 16;
// A process with one thread keeps them in plain memory (no thread-local
// lookup on every character); once it has several, each thread its own.
unit_view process_views[view_count];
thread_local unit_view thread_views[view_count];

unit_view& view_of(std::int32_t unit) {
  const std::uint32_t slot = static_cast<std::uint32_t>(unit) % view_count;
  return qelrt::one_thread() ? process_views[slot] : thread_views[slot];
}

// A unit the runtime has open, as this thread sees it now.
struct open_unit {
  unit_view* view;
  std::int64_t position;  // logical, or unpositioned

  bool writable() const { return (view->access & unit_writable) != 0; }
  // After a character moved: the next call may trust the view.
  void transferred() const { view->position = position >= 0 ? position + 1 : unpositioned; }
  // After a refusal or a failure: the next call looks again.
  void not_transferred() const {
    if (position >= 0) view->position = look_again;
  }
};

// The unit's descriptor and access mode, read anew into its view unless
// the view may stand (a unit that cannot be positioned, on the descriptor
// it had); a null view when the runtime does not have the unit open.
open_unit look_at(const gfortran_runtime& gfortran, std::int32_t unit, std::int64_t position,
                  bool afresh) {
  unit_view& view = view_of(unit);
  const std::int32_t descriptor = gfortran.unit_descriptor(&unit);
  if (descriptor < 0) {
    view = unit_view{};
    return {nullptr, position};
  }
  if (!afresh && position == unpositioned && view.unit == unit && view.descriptor == descriptor &&
      view.position == unpositioned)
    return {&view, position};
  view = unit_view{unit, descriptor, descriptor_access(descriptor),
                   position == unpositioned ? unpositioned : look_again};
  return {&view, position};
}

// The unit brought up to date, or a null view when the runtime does not
// have it open. The runtime's FTELL gives what its READ read ahead back to
// the file, inside its own locked call, so the character goes where the
// program's statements left the unit. Nothing here seeks back itself: a
// READ in another thread between two calls would be read again.
open_unit current_unit(const gfortran_runtime& gfortran, std::int32_t unit) {
  unit_view& view = view_of(unit);
  std::int64_t position = gfortran.tell(&unit);
  if (position < 0) position = unpositioned;
  if (view.unit == unit && view.position == position && position >= 0) return {&view, position};
  return look_at(gfortran, unit, position, false);
}

// After this thread read a character at position: a view that saw the
// unit there goes on with it; one that saw it elsewhere looks again.
void note_read(std::int32_t unit, std::int64_t position) {
  unit_view& view = view_of(unit);
  if (view.unit != unit || view.position == unpositioned) return;
  view.position = view.position == position && position >= 0 ? position + 1 : look_again;
}

// The errno a call of the runtime leaves, with the caller's errno kept: the
// runtime reports some failures only there.
template <typename Call>
int errno_of(Call call) {
  const errno_kept kept;
  errno = 0;
  call();
  return errno;
}

// Why the runtime's character read failed (its status says only -1): the
// unit is not open there, not readable, the read's error number, or the
// end of the file; failure is what the read left in errno. For CH of
// length 0, which is not read, the same checks up to the readable one.
[[gnu::cold]] unit_outcome read_failure(const gfortran_runtime& gfortran, std::int32_t unit,
                                        char* ch, hidden_length ch_len, end_mark mark,
                                        int failure) {
  view_of(unit).position = look_again;
  const std::int32_t descriptor = gfortran.unit_descriptor(&unit);
  if (descriptor < 0) return unit_outcome::not_open_here();
  if ((descriptor_access(descriptor) & unit_readable) == 0)
    return unit_outcome::served(errno_status(error_not_readable));
  if (ch_len <= 0) return unit_outcome::served(0);
  mark_end(ch, mark);
  // The runtime makes a read that a signal interrupted again.
  if (failure != 0 && failure != EINTR) return unit_outcome::served(errno_status(failure));
  return unit_outcome::served(end_of_file);
}

// Runs the runtime's flush of a unit: 0, or the number of the write that
// failed (the runtime reports nothing; the write leaves its number in errno).
int flush_reporting(const gfortran_runtime& gfortran, std::int32_t unit) {
  const int failure = errno_of([&] { gfortran.flush(&unit); });
  // The runtime makes a write that a signal interrupted again.
  return failure == EINTR ? 0 : failure;
}

// The runtime writes the records of a unit that is not a regular file
// straight to the descriptor, inside the WRITE, and drops a failure there.
// A device that refuses writes (a full one, one that is gone) refuses an
// empty write too, which writes nothing: its number, or 0. Terminals are
// left alone (an empty write may stop a background job).
int refused_by_device(int descriptor) {
  const errno_kept kept;
  struct stat64 status {};
  if (fstat64(descriptor, &status) == 0 && S_ISCHR(status.st_mode) &&
      (descriptor_access(descriptor) & unit_writable) != 0 && isatty(descriptor) == 0 &&
      write(descriptor, "", 0) == -1 && errno != EINTR && errno != EAGAIN)
    return errno;
  return 0;
}

// The runtime, when the process has it and the number may be one of its
// units; null otherwise.
const gfortran_runtime* runtime_for(std::int32_t unit) {
  return gfortran_may_have(unit) ? find_gfortran_runtime() : nullptr;
}

// Whether the runtime has the unit open after all, where its tell gave no
// position.
[[gnu::cold]] bool has_unit(const gfortran_runtime& gfortran, std::int32_t unit) {
  return gfortran.unit_descriptor(&unit) >= 0;
}

// Whether a seek the runtime reported as failed took the unit where it was
// asked to go after all: the runtime for a 32-bit host moves a unit beyond
// 2 GiB, but reports failure where the low 32 bits of the new position
// have bit 31 set. From the logical position before (negative when the
// runtime gave none) or from the end of the file, whose pending output
// was written before the seek.
[[gnu::cold]] bool reached_target(const gfortran_runtime& gfortran, std::int32_t unit,
                                  std::int64_t offset, int from, std::int64_t before) {
  const errno_kept kept;
  std::int64_t base = 0;
  if (from == SEEK_CUR) {
    if (before < 0) return false;
    base = before;
  } else if (from == SEEK_END) {
    struct stat64 file {};
    const std::int32_t descriptor = gfortran.unit_descriptor(&unit);
    if (descriptor < 0 || fstat64(descriptor, &file) != 0) return false;
    base = file.st_size;
  }
  const std::int64_t target = seek_target(base, offset, offset_width::wide);
  return target >= 0 && gfortran.tell(&unit) == target;
}

}  // namespace

std::uint32_t descriptor_access(int descriptor) {
  const errno_kept kept;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1) return 0;
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      return unit_readable;
    case O_WRONLY:
      return unit_writable;
    default:
      return unit_readable | unit_writable;
  }
}

bool gfortran_units::present() { return find_gfortran_runtime() != nullptr; }

bool gfortran_units::has_open(std::int32_t unit) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  return gfortran != nullptr && has_unit(*gfortran, unit);
}

unit_outcome gfortran_units::read_character(std::int32_t unit, char* ch, hidden_length ch_len,
                                            end_mark mark) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr) return unit_outcome::not_open_here();
  // Nothing to read: only whether the unit is open and readable.
  if (ch_len <= 0) return read_failure(*gfortran, unit, ch, ch_len, mark, 0);
  // Gives the runtime's read-ahead back (see current_unit).
  const std::int64_t position = gfortran->tell(&unit);
  char byte;
  std::int32_t status = 0;
  const int failure = errno_of([&] { status = gfortran->get_character(&unit, &byte, 1); });
  if (status != 0) return read_failure(*gfortran, unit, ch, ch_len, mark, failure);
  *ch = byte;
  note_read(unit, position);
  return unit_outcome::served(0);
}

unit_outcome gfortran_units::write_character(std::int32_t unit, const char* ch,
                                             hidden_length ch_len) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr) return unit_outcome::not_open_here();
  open_unit found = current_unit(*gfortran, unit);
  if (found.view == nullptr) return unit_outcome::not_open_here();
  // A refusal is decided on a fresh look: the unit may have been opened
  // again, writable, at the position the view holds.
  if (!found.writable()) {
    found = look_at(*gfortran, unit, found.position, true);
    if (found.view == nullptr) return unit_outcome::not_open_here();
    if (!found.writable()) {
      found.not_transferred();
      return unit_outcome::served(errno_status(error_not_writable));
    }
  }
  if (ch_len <= 0) return unit_outcome::served(0);
  if (const int refused = kept_refusal(unit, found.view->descriptor); refused != 0) {
    found.not_transferred();
    return unit_outcome::served(errno_status(refused));
  }
  std::int32_t status = 0;
  int failure = errno_of([&] { status = gfortran->put_character(&unit, ch, 1); });
  // The runtime took the character, but a write of its buffer failed.
  if (status == 0 && is_write_refusal(failure)) {
    keep_refusal(unit, found.view->descriptor, failure);
    found.not_transferred();
    return unit_outcome::served(errno_status(failure));
  }
  if (status != 0) {
    if (failure == 0) failure = EIO;
    found = look_at(*gfortran, unit, found.position, true);
    if (found.view == nullptr) return unit_outcome::not_open_here();
    found.not_transferred();
    return unit_outcome::served(errno_status(found.writable() ? failure : error_not_writable));
  }
  found.transferred();
  return unit_outcome::served(0);
}

unit_outcome gfortran_units::flush(std::int32_t unit) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr) return unit_outcome::not_open_here();
  // A unit the runtime does not have open has nothing to write; whether it
  // was open is asked after, with the descriptor the device check needs.
  const int failure = flush_reporting(*gfortran, unit);
  const std::int32_t descriptor = gfortran->unit_descriptor(&unit);
  if (descriptor < 0) return unit_outcome::not_open_here();
  if (failure != 0) return unit_outcome::served(errno_status(failure));
  if (const int refused = kept_refusal(unit, descriptor); refused != 0)
    return unit_outcome::served(errno_status(refused));
  const int refused = refused_by_device(descriptor);
  return unit_outcome::served(refused != 0 ? errno_status(refused) : 0);
}

unit_outcome gfortran_units::write_pending(std::int32_t unit) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr || gfortran->unit_descriptor(&unit) < 0)
    return unit_outcome::not_open_here();
  const int failure = flush_reporting(*gfortran, unit);
  return unit_outcome::served(failure != 0 ? errno_status(failure) : 0);
}

unit_outcome gfortran_units::seek(std::int32_t unit, std::int64_t offset, int from,
                                  offset_width width) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr) return unit_outcome::not_open_here();
  if (!is_seek_origin(from)) [[unlikely]] {
    if (!has_unit(*gfortran, unit)) return unit_outcome::not_open_here();
    return unit_outcome::served(errno_status(EINVAL));
  }
  // Pending output goes to where it was written before the unit moves; if
  // it cannot, the unit stays where it is. A unit the runtime does not have
  // open has none, and its tell below says so.
  const int failure = flush_reporting(*gfortran, unit);
  // Gives the runtime's read-ahead back, so that the unit moves from its
  // logical position.
  const std::int64_t before = gfortran->tell(&unit);
  if (before < 0 && !has_unit(*gfortran, unit)) return unit_outcome::not_open_here();
  // The unit moves: this thread's next character looks at it afresh.
  view_of(unit).position = look_again;
  if (failure != 0) return unit_outcome::served(errno_status(failure));
  // The descriptor is asked for only while some unit has a failure kept.
  if (refusals_kept())
    if (const int refused = kept_refusal_looked_up(unit, gfortran->unit_descriptor(&unit));
        refused != 0)
      return unit_outcome::served(errno_status(refused));
  const bool narrow = width == offset_width::narrow;
  constexpr std::int64_t narrow_limit = std::numeric_limits<std::int32_t>::max();
  // From the logical position the outcome is known beforehand: a 32-bit
  // call that would end beyond its offsets does not move.
  if (narrow && from == SEEK_CUR && before >= 0 && offset > narrow_limit - before)
    return unit_outcome::served(errno_status(EOVERFLOW));
  const std::int32_t whence = from;
  std::int32_t status = 0;
  const int failure_left = errno_of([&] { gfortran->seek(&unit, &offset, &whence, &status); });
  if (status != 0 && !reached_target(*gfortran, unit, offset, from, before))
    return unit_outcome::served(errno_status(failure_left != 0 ? failure_left : EIO));
  // From the start a 32-bit offset ends within 32 bits; from the logical
  // position it was checked above; from the end only the runtime knows.
  const bool known_within = from == SEEK_SET || (from == SEEK_CUR && before >= 0);
  if (narrow && !known_within && gfortran->tell(&unit) > narrow_limit) {
    // Undone, as the 32-bit call would not have moved.
    gfortran->seek(&unit, &before, &from_start, &status);
    return unit_outcome::served(errno_status(EOVERFLOW));
  }
  return unit_outcome::served(0);
}

unit_outcome gfortran_units::tell(std::int32_t unit, offset_width width) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr) return unit_outcome::not_open_here();
  // A position says the runtime has the unit open.
  const std::int64_t position = gfortran->tell(&unit);
  if (position < 0) [[unlikely]] {
    const std::int32_t descriptor = gfortran->unit_descriptor(&unit);
    if (descriptor < 0) return unit_outcome::not_open_here();
    // The runtime does not say why; the descriptor does.
    if (lseek(descriptor, 0, SEEK_CUR) == -1) return unit_outcome::served(-host_failure());
    return unit_outcome::served(-errno_status(EIO));
  }
  return unit_outcome::served(position_in(width, position));
}

unit_outcome gfortran_units::descriptor(std::int32_t unit) {
  const gfortran_runtime* gfortran = runtime_for(unit);
  if (gfortran == nullptr) return unit_outcome::not_open_here();
  const std::int32_t found = gfortran->unit_descriptor(&unit);
  return found >= 0 ? unit_outcome::served(found) : unit_outcome::not_open_here();
}

void gfortran_units::flush_all() {
  if (const gfortran_runtime* gfortran = find_gfortran_runtime(); gfortran != nullptr)
    gfortran->flush(nullptr);
}

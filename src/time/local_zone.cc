#include "time/local_zone.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "frame/mutex_hold.h"

namespace {

// An entry "TZ=value" is kept, NUL included, up to this length; a longer one
// has the zone read again at every call, as tzset would be.
constexpr std::size_t entry_room = 256;

// TZ as an entry of the environment: absent, or the entry's text.
struct zone_value {
  bool present = false;
  std::size_t length = 0;  // of text, its NUL included
  char text[entry_room] = {};
};

bool same_value(const zone_value& a, const zone_value& b) {
  if (a.present != b.present) return false;
  return !a.present || (a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0);
}

// The value the C library last read the zone for, through any thread.
struct zone_reading {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  // Bumped at each reading for another value. A thread that saw an older
  // one looks again even where TZ seems unchanged to it: TZ may have been
  // set back to what it saw after another thread had the zone read for the
  // value in between.
  std::atomic<std::uint32_t> generation{0};
  bool read = false;
  zone_value value;
  // The second of the last reading of the system's zone, TZ unset.
  std::time_t checked = 0;
};

constinit zone_reading reading;

// Where this thread last found TZ, so that the next call confirms it in a
// few loads instead of a scan of the environment: the array, and TZ's slot
// and entry, or, TZ absent, the count of entries and the last one. setenv,
// putenv and unsetenv change one of them (or the array) whenever TZ comes,
// moves or goes; the entry's text is compared as well, since a program may
// rewrite it in place.
struct zone_sighting {
  std::uint32_t generation = 0;  // 0: look again at the next call
  char** environment = nullptr;
  std::size_t slot = 0;
  const char* entry = nullptr;
  std::time_t checked = 0;
  zone_value value;
};

constinit thread_local zone_sighting sighting;

bool still_as_seen(const zone_sighting& seen, char** environment) {
  if (environment != seen.environment) return false;
  if (seen.value.present)
    // The entry held length bytes when it was seen, so all of them are read.
    return environment[seen.slot] == seen.entry &&
           std::memcmp(seen.entry, seen.value.text, seen.value.length) == 0;
  if (environment == nullptr) return true;
  return environment[seen.slot] == nullptr &&
         (seen.slot == 0 || environment[seen.slot - 1] == seen.entry);
}

// Finds TZ as getenv does, at the first entry that starts with "TZ=". False
// when its entry is too long to keep.
bool look(zone_sighting& seen) {
  char** const environment = environ;
  seen.environment = environment;
  seen.value.present = false;
  std::size_t slot = 0;
  for (; environment != nullptr && environment[slot] != nullptr; ++slot) {
    const char* entry = environment[slot];
    if (entry[0] != 'T' || entry[1] != 'Z' || entry[2] != '=') continue;
    seen.slot = slot;
    seen.entry = entry;
    seen.value.present = true;
    seen.value.length = std::strlen(entry) + 1;
    if (seen.value.length > entry_room) return false;
    std::memcpy(seen.value.text, entry, seen.value.length);
    return true;
  }
  seen.slot = slot;
  seen.entry = slot > 0 ? environment[slot - 1] : nullptr;
  return true;
}

void read_zone_again(zone_sighting& seen) {
  const mutex_hold hold(reading.lock);
  const bool kept = look(seen);
  const std::time_t now = seen.value.present ? 0 : std::time(nullptr);
  if (!kept || !reading.read || !same_value(seen.value, reading.value)) {
    tzset();
    reading.read = kept;
    if (kept) reading.value = seen.value;
    reading.checked = now;
    std::uint32_t next = reading.generation.load(std::memory_order_relaxed) + 1;
    if (next == 0) next = 1;
    reading.generation.store(next, std::memory_order_release);
  } else if (!seen.value.present && now != reading.checked) {
    tzset();
    reading.checked = now;
  }
  seen.checked = now;
  seen.generation = kept ? reading.generation.load(std::memory_order_relaxed) : 0;
}

}  // namespace

void follow_local_zone() {
  zone_sighting& seen = sighting;
  if (seen.generation != 0 &&
      seen.generation == reading.generation.load(std::memory_order_acquire) &&
      still_as_seen(seen, environ) && (seen.value.present || std::time(nullptr) == seen.checked))
    return;
  read_zone_again(seen);
}

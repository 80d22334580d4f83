// The unit table and holds. The table knows nothing of initialisation: the
// lookup entry points (lookup.cc) initialise first and then come here.
#pragma once

#include <pthread.h>

#include <cstdint>
#include "qelrt/growing_array.h"
#include "unit_entry.h"

namespace qelrt {

// The entry of a unit number, or null when it has none.
unit_entry* find_entry(std::int64_t number);
// The same, made closed when it has none (to be connected). Null when there
// is no memory for a new entry.
unit_entry* find_or_create_entry(std::int64_t number);
// Every entry created so far, by unit number.
growing_array<unit_entry*> all_entries();

// The lock of additions to the table, which the fork handlers hold across
// fork (qelrt/after_fork.h).
extern pthread_mutex_t unit_table_lock;
// In the child of fork: the holds that other threads had (they are gone)
// are dropped, so that the child's clean-up and lookups find the units free.
void forget_other_threads_holds();

// Lets the inline lookup of qelrt/unit_record.h read the table, or stops it.
void publish_direct_lookups(bool allowed);

// Holds. try_hold gives up instead of waiting for another holder.
void hold(unit_entry& entry);
bool try_hold(unit_entry& entry);
void release(unit_entry& entry);
// Makes a stream the runtime attaches during a hold part of that hold.
void adopt_stream(unit_entry& entry, std::FILE* stream);
// Takes the stream out of the unit and out of the hold, unlocked, so that it
// can be closed.
std::FILE* detach_stream(unit_entry& entry);

}  // namespace qelrt

// What both libraries do around fork: one registration of the fork
// handlers, asked for at first use (the runtime's initialisation, the
// library's first flush point or command), never at load, and one list of
// the locks they hold across the fork.
//
// Before the fork every participant's lock is taken, in the order below;
// parent and child give them back in reverse, and the child then runs the
// participants' hooks in order. The child gets a lock back by unlocking
// what its own thread took, never by making it afresh over one that may be
// held. Each lock is a pthread mutex of the default type (an error-checking
// or recursive one would refuse the child's unlock: its thread has a new
// ID) or a spin_lock.
//
// A unit's own lock (qelrt::hold_lock) is not taken: a reader blocked on
// its input would stall every fork. The child frees the units of threads
// that are gone with hold_lock::start_afresh, which is defined because the
// lock is a word of the runtime's own, not a pthread mutex.
//
// A child of a process with several threads may make only async-signal-safe
// calls, by POSIX. The library goes further there, relying on glibc, whose
// fork gives the child malloc, the thread stacks and its own locks back in
// order: the flush points map stacks (mmap) and start and wait for helper
// threads on them (pthread_create, sem_init), and fork_'s child lists the
// open descriptors (opendir).
#pragma once

#include <pthread.h>

#include "qelrt/spin_lock.h"

namespace qelrt::after_fork {

// The participants, in the order their locks are taken. A thread holding
// one of these locks takes only those further down (a forked child's exit
// closes our units, which may initialise the runtime and reads its table,
// under the helpers' lock; initialisation fills the table under its own; a
// draw takes nothing more), and keeps it for a bounded time (a helper gets
// half a second a unit) or, at a forked child's exit, until the process
// ends: each wait of a fork ends.
enum class participant {
  commands,        // libqel: the signal state of running commands
  flush_helpers,   // libqel: the helpers of a forked child's flush points
  initialisation,  // libqelrt: its initialisation
  unit_table,      // libqelrt: additions to its unit table
  random_draws,    // libqel: the draws of IRAND, RAND and DRAND
  io_handlers,     // libqel: the I/O error handlers of the program's units
  count,
};

// Registers the handlers unless that is done (once for the process):
// whether they are in place. errno is kept.
bool handlers_in_place();

// For one of libqel's participants: lock is held across every fork from
// now on and in_child runs in every child (either may be null); a later
// call for the same participant changes nothing. Then as
// handlers_in_place. Not to be called with a participant's lock held: it
// may wait for a fork in progress, which takes them all.
bool take_part(participant who, pthread_mutex_t* lock, void (*in_child)());
// The same for a participant whose lock is a spin_lock.
bool take_part(participant who, spin_lock* lock, void (*in_child)());
// Empties one of libqel's slots, as libqel is unloaded: its lock and hook
// go with it. A later take_part fills the slot again.
void leave(participant who);

}  // namespace qelrt::after_fork

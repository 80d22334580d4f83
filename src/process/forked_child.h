// A child forked while its parent had other threads keeps the locks of the
// program's Fortran runtime as those threads held them at the fork: a unit
// another thread was in the middle of a statement on stays locked for good,
// and a flush that waits for it waits forever. The flush points of such a
// child reach that runtime through helper threads, and give a unit half a
// second to come free; a unit that does not is left as it is (what it
// holds is the other thread's, which the parent writes). Every other
// process reaches it through the same helpers, for the statement the
// calling thread may be in (flush_program_units_around_held).
#pragma once

#include <cstdint>

// Makes every fork from now on note such a child and hold the helpers'
// lock (qelrt/after_fork.h), registering the fork handlers unless that is
// done: whether they are in place. The flush points call it first, so that
// the program's own forks are seen too.
bool watch_forks();

// Whether locks of threads that are gone may be held: in a child forked
// while its parent had other threads, and in a process down to the calling
// thread (and helpers of its own) after it had others. A child of a fork
// that came before the handler was registered looks like the second; the
// helpers cost a process that is not a child only their start.
bool forked_from_threads();

// In a child that fork_ made while its parent had other threads: throws
// away the output every unit of every runtime holds. fork_ flushed them
// all just before, so what they hold is what other threads wrote since,
// which the parent writes. Each writable descriptor stands on /dev/null
// while the units are flushed, then gets its file back; a unit left locked
// keeps what it holds.
void discard_inherited_output();

// The flush of the program's runtime in such a process: gfortran's units
// up to the first left locked (its flush goes by unit number and stops
// there), and flang's all but those left locked.
void flush_program_units_in_forked_child();

// The same in any other process, where a unit stays locked while a thread
// is in the middle of a statement on it: the thread at the flush point
// itself, when a function in the statement's list reached it (PRINT *,
// SYSTEM(C)), which the runtimes cannot tell. Their helpers give the lock
// of a unit a tenth of a second and then leave the unit to its statement;
// a helper left on one writes it once the statement ends. Where no helper
// can be started, and none is left on a unit, the calling thread flushes
// them itself.
void flush_program_units_around_held();

// Ends such a process with status. Each runtime closes its own units at
// exit without taking their locks: gfortran's then writes the records a
// unit left locked holds, which the other thread wrote since the fork's
// flush and the parent writes too; flang's writes the part of a record that
// such a unit holds, and either waits forever when its unit table itself
// was left locked. Then the process ends with _exit instead, once every
// unit that can be reached is flushed: its exit procedures do not run, and
// the C library's streams but standard output and error are not written.
[[noreturn]] void exit_forked_child(std::int32_t status);

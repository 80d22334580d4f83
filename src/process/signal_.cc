#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "frame/status.h"
#include "frame/version.h"
#include "frame/width.h"

namespace {

// A Fortran procedure that takes the signal number by reference.
using fortran_handler = void (*)(std::int32_t*);

// The Fortran procedure last recorded for each signal, one entry for every
// number the host has (NSIG is one past SIGRTMAX). Atomic so that a delivery
// on another thread sees the entry written before the disposition.
std::atomic<fortran_handler> dispatch[NSIG];

// The host's handler for every signal with a Fortran procedure.
extern "C" void __sig_trap(int sig) {
  std::int32_t number = sig;
  dispatch[sig].load(std::memory_order_acquire)(&number);
}

}  // namespace

// Installs proc (flag negative) or the disposition flag for signum; returns
// the previous handling: the earlier Fortran procedure when one was installed
// here, else the host's previous disposition (-1 when the host refused).
extern "C" address_integer __signal_(const std::int32_t* signum, fortran_handler proc,
                                     const std::int32_t* flag) {
  const std::int32_t sig = *signum;
  // SIGRTMAX is known only at run time; the table covers it.
  if (sig < 0 || sig > SIGRTMAX || sig >= NSIG) return -errno_status(EINVAL);
  // Any other flag would be installed as a handler address.
  if (*flag > 1) return -errno_status(EINVAL);
  const fortran_handler earlier = dispatch[sig].load(std::memory_order_relaxed);
  void (*old)(int);
  if (*flag < 0) {
    // The entry first: a signal that arrives once the trampoline is in place
    // must find the new procedure.
    dispatch[sig].store(proc, std::memory_order_release);
    old = std::signal(sig, __sig_trap);
  } else {
    old = std::signal(sig, reinterpret_cast<void (*)(int)>(static_cast<std::intptr_t>(*flag)));
  }
  if (old == __sig_trap) return reinterpret_cast<address_integer>(earlier);
  return reinterpret_cast<address_integer>(old);
}
QEL_WEAK_ALIAS(__signal_, signal_);

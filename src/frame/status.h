// Status conventions of the routines.
//
// Who sets errno:
// - A routine that detects a failure itself (a negative unit, an empty
//   name, a unit not open for the transfer) stores the number in errno and
//   returns it: errno_status. So does one that gets a failure's number from
//   the runtime's operations, which return it and need not set errno.
// - A host call's failure leaves the host's errno, and the routine returns
//   or reports that number (host_status).
// - Helpers below the routines keep the caller's errno, with errno_kept or
//   by saving it around the calls that may change it, unless their contract
//   says they set it ("-1 with errno on failure").
// - The runtime's operations never change errno when they succeed.
// ierrno_, gerror_ and perror_ read errno as these leave it.
#pragma once

#include <cerrno>

#include "qelrt/errno_kept.h"
#include "qelrt/errors.h"

// Run-time error numbers that the library produces itself (the runtime's
// catalogue has their texts).
using qelrt::error_empty_name;
using qelrt::error_negative_unit;
using qelrt::error_no_unit;
using qelrt::error_not_readable;
using qelrt::error_not_writable;

// A failure the routine detects itself: the number goes into errno and is
// returned.
inline int errno_status(int number) {
  errno = number;
  return number;
}

// The status of a host call that returns -1 and sets errno on failure.
inline int host_status(int result) { return result == -1 ? errno : 0; }

// Keeps errno as it was when the scope began, unless the scope reports a
// failure through failure() (qelrt/errno_kept.h).
using qelrt::errno_kept;

// How routines are published in the library's version nodes. The node of
// each name is set by the export map; these macros give binding and aliases.
#pragma once

// A routine exported with a strong (global) binding.
#define QEL_EXPORT extern "C" __attribute__((visibility("default")))

// A routine exported with a weak binding and no local twin.
#define QEL_WEAK extern "C" __attribute__((weak, visibility("default")))

// Exports `name` as a weak alias of the local body `body` (the body stays a
// strong symbol of the library, invisible outside it).
#define QEL_WEAK_ALIAS(body, name) \
  extern "C" __typeof__(body) name __attribute__((weak, alias(#body), visibility("default")))

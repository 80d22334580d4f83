// Searching the process for a runtime the program brings, and publishing
// what was found.
#pragma once

#include <dlfcn.h>

#include <type_traits>

#include "frame/published_search.h"
#include "frame/status.h"

// What a search found: the runtime with every entry point, no such runtime,
// or none for now: the process may have it, but the dynamic linker could not
// open it at that moment.
enum class search_outcome { found, absent, unreachable };

// Runs find on a zeroed Found and publishes its outcome in search: what the
// caller is to use, as published_search::publish gives it. An unreachable
// runtime is not published: null, and the next call searches again. find
// returns a search_outcome, or true for found and false for absent. The
// dynamic linker may set errno, which is the caller's and is kept, and
// leaves a message of a failure behind: it is read twice, which gives its
// buffer back, so that the program's own dlerror does not find ours.
template <typename Found, typename Finder>
const Found* search_and_publish(published_search<Found>& search, Finder find) {
  const errno_kept kept;
  Found found{};
  search_outcome outcome;
  if constexpr (std::is_same_v<decltype(find(found)), bool>)
    outcome = find(found) ? search_outcome::found : search_outcome::absent;
  else
    outcome = find(found);
  dlerror();
  dlerror();
  if (outcome == search_outcome::unreachable) return nullptr;
  return search.publish(outcome == search_outcome::found ? &found : nullptr);
}

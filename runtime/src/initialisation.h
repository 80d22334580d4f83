// The initialised flag and the preconnected units it stands for.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace qelrt {

// Held while the runtime initialises, and by the fork handlers across fork
// (qelrt/after_fork.h).
extern pthread_mutex_t initialisation_lock;

// Initialises the runtime unless that is done; 0 or an error number.
std::int32_t ensure_initialised();

// Lets the inline lookup serve units only while the runtime is initialised
// and no lookup fault is armed: call after every change of either.
void refresh_direct_lookups();

}  // namespace qelrt

// How the runtime publishes its names: everything else stays hidden.
#pragma once

#define QELRT_EXPORT __attribute__((visibility("default")))

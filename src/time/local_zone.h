// The C library's local zone kept that of TZ as the environment holds it now.
#pragma once

// Has the C library read the zone again when TZ's value differs from the one
// it was last read for (set, changed, in place or not, or unset). With TZ
// unset the system's zone is read again at most once a second, so that a
// change of it is seen without a file-system call per conversion.
// localtime_r after this converts in the zone of TZ as it is now.
void follow_local_zone();

#include <unistd.h>

#include <cstdint>

#include "frame/util.h"
#include "frame/version.h"
#include "unitio/unit_guard.h"

namespace {

// Names this routine to the runtime when it initialises on its behalf.
constexpr std::int32_t ttynam_location = 36;

constexpr std::size_t terminal_name_size = 265;

}  // namespace

// The path name of the terminal that the unit is open on, blank-padded; all
// blanks when it is none.
QEL_EXPORT void ttynam_(char* result, hidden_length result_len, const std::int32_t* lunit) {
  const unit_guard held(*lunit, ttynam_location);
  if (result_len <= 0) return;
  const int descriptor = held.descriptor();
  if (descriptor < 0) return blank_fill(result, result_len);
  char name[terminal_name_size];
  if (ttyname_r(descriptor, name, sizeof name) != 0) return blank_fill(result, result_len);
  __f90_b_char(name, result, result_len);
}

// access_ and the file status routines by name, with any name, mode and
// length: no routine here changes the file system. The tests run it in a
// directory holding a file, a directory and two symbolic links (file, dir,
// link and dangling), so that short relative names find something.
#include <algorithm>
#include <cerrno>
#include <iterator>

#include "fortran_call.h"
#include "libqel.h"

namespace {

constexpr std::size_t status_length = 13;

// A routine's status: 0 or an error number, which errno holds too.
void require_reported(std::int32_t status, const char* what) {
  fuzz::require(status >= 0, what);
  fuzz::require(status == 0 || errno == status, what);
}

void access_by_name(fuzz::FortranCall& call) {
  const std::size_t name_len = call.hidden_length();
  const std::size_t mode_len = call.hidden_length();
  const fuzz::Block name = call.text(name_len);
  const fuzz::Block mode = call.text(mode_len);
  errno = 0;
  require_reported(access_(name.data(), mode.data(), name_len, mode_len),
                   "access_ gave a status that errno does not hold");
}

// Calls are direct, as a compiler makes them: the routines read their hidden
// lengths as 32-bit values, so their types are not those of the header.
template <typename Field, typename Routine>
void status_by_name(fuzz::FortranCall& call, Routine routine) {
  const std::size_t name_len = call.hidden_length();
  const fuzz::Block name = call.text(name_len);
  Field statb[status_length + 1];
  std::fill(std::begin(statb), std::end(statb), Field{-7});
  errno = 0;
  const std::int32_t status = routine(name.data(), statb, name_len);
  require_reported(status, "a status routine gave a status that errno does not hold");
  fuzz::require(statb[status_length] == -7, "a status routine wrote past thirteen elements");
  if (status != 0)
    fuzz::require(std::all_of(std::begin(statb), std::end(statb), [](Field f) { return f == -7; }),
                  "a status routine that failed wrote its array");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FortranCall call(data, size);
  switch (call.choice() % 5) {
    case 0:
      access_by_name(call);
      break;
    case 1:
      status_by_name<std::int32_t>(call, [](auto... a) { return stat_(a...); });
      break;
    case 2:
      status_by_name<std::int32_t>(call, [](auto... a) { return lstat_(a...); });
      break;
    case 3:
      status_by_name<std::int64_t>(call, [](auto... a) { return stat64_(a...); });
      break;
    default:
      status_by_name<std::int64_t>(call, [](auto... a) { return lstat64_(a...); });
      break;
  }
  return 0;
}

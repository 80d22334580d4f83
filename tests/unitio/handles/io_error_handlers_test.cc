// The procedures of the module vel_io_handlers, called under both of their
// external names as the compilers call them.
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "libqel.h"
#include "unit_fixture.h"

using qelrt::access_mode;
using qelrt::transfer_path;

// The module's own names, which only an assembler label can spell.
extern "C" void dotted_set_io_err_handler(
    const std::int64_t* unit, void (*handler)(),
    std::int32_t* status) __asm__("vel_io_handlers.set_io_err_handler_");
extern "C" void dotted_get_io_err_handler(
    const std::int64_t* unit, std::intptr_t* handler,
    std::int32_t* status) __asm__("vel_io_handlers.get_io_err_handler_");

namespace {

using handler = void (*)();

// Two procedures with bodies of their own, so that they keep two addresses.
volatile int handler_calls = 0;
void first_handler() { handler_calls = 1; }
void second_handler() { handler_calls = 2; }

// The get procedures deliver the handler as an integer, so the expected procedure is converted the
// same way before comparing.
std::intptr_t address_of(handler procedure) { return reinterpret_cast<std::intptr_t>(procedure); }

struct procedure_names {
  const char* name;
  void (*set)(const std::int64_t*, handler, std::int32_t*);
  void (*get)(const std::int64_t*, std::intptr_t*, std::int32_t*);
};

// Tests that need just one spelling use names[0]; the thread test sets through names[0] and gets
// through names[1], which shows that both work on the same record.
const procedure_names names[] = {
    {"gfortran's names", __vel_io_handlers_MOD_set_io_err_handler,
     __vel_io_handlers_MOD_get_io_err_handler},
    {"the module's dotted names", dotted_set_io_err_handler, dotted_get_io_err_handler},
};

// Start values that no expected result equals, so an output left untouched can be told from one
// that was written, and a changed errno from a kept one.
constexpr int errno_before = 12345;
constexpr std::int32_t injected = 1234;
constexpr std::int32_t status_before = -7;
constexpr std::intptr_t handler_before = 0x5a5a;

// The error handler field of a unit's record.
handler handler_in_record(std::int64_t unit) {
  // The unit is held just while the field is copied. A null result means either that the unit
  // could not be held or that its field is null, so closed_unit can be asked about too.
  held_record record(unit);
  return record.held() ? record->error_handler : nullptr;
}

class IoErrorHandlers : public UnitTest {
 protected:
  static constexpr std::int64_t unit = 10;
};

TEST_F(IoErrorHandlers, AStoredHandlerIsReadBack) {
  connect_file(unit, access_mode::read_write, transfer_path::stream);
  for (const procedure_names& procedures : names) {
    SCOPED_TRACE(procedures.name);
    // The field goes from first to second under one spelling and back to first under the next, so
    // each store has to replace a different handler to pass.
    for (const handler stored : {first_handler, second_handler}) {
      std::int32_t status = status_before;
      errno = errno_before;
      procedures.set(&unit, stored, &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(handler_in_record(unit), stored);
      std::intptr_t read = handler_before;
      status = status_before;
      procedures.get(&unit, &read, &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(read, address_of(stored));
      EXPECT_EQ(errno, errno_before);
    }
  }
}

TEST_F(IoErrorHandlers, FailuresLeaveHandlerAndUnitAlone) {
  connect_file(unit, access_mode::read_write, transfer_path::stream);
  const struct {
    const char* condition;
    std::int64_t unit;
    std::int32_t initialisation_failure;
    std::int32_t lookup_failure;
    std::int32_t status;
  } cases[] = {
      {"initialisation fails", unit, injected, 0, injected},
      // No lookup is made: its injected failure would show.
      {"negative unit", -1, 0, injected, 1001},
      {"lookup fails", unit, 0, injected, injected},
      {"unit not open", closed_unit, 0, 0, EBADF},
  };
  std::int32_t status = 0;
  // The failing set calls below offer second_handler, so finding first_handler afterwards proves
  // that they stored nothing.
  names[0].set(&unit, first_handler, &status);
  ASSERT_EQ(status, 0);
  for (const procedure_names& procedures : names) {
    for (const auto& c : cases) {
      for (const bool setting : {true, false}) {
        SCOPED_TRACE(std::string(procedures.name) + ", " + (setting ? "set" : "get") + ": " +
                     c.condition);
        // Both calls are needed: the runtime is already initialised by connect_file, and an
        // injected failure has no effect until initialisation is attempted again.
        if (c.initialisation_failure != 0) {
          qelrt::testing::forget_initialisation();
          qelrt::testing::fail_next_initialisation(c.initialisation_failure);
        }
        qelrt::testing::fail_lookups(c.lookup_failure);
        errno = errno_before;
        status = status_before;
        std::intptr_t read = handler_before;
        if (setting)
          procedures.set(&c.unit, second_handler, &status);
        else
          procedures.get(&c.unit, &read, &status);
        // Cleared before the checks, because handler_in_record looks the unit up as well and would
        // report null.
        qelrt::testing::fail_lookups(0);
        EXPECT_EQ(status, c.status);
        // On failure errno carries the same number as the status, whereas a successful call leaves
        // errno as it was.
        EXPECT_EQ(errno, c.status);
        EXPECT_EQ(read, handler_before);
        EXPECT_EQ(handler_in_record(unit), first_handler);
        EXPECT_EQ(handler_in_record(closed_unit), nullptr);
      }
    }
  }
}

// The wide number is 4294967306, that is 2^32 + 10. Were the upper half dropped, the first set on
// unit 10 would find the wide unit and return 0 instead of EBADF.
TEST_F(IoErrorHandlers, AUnitNumberBeyond32BitsIsAUnitOfItsOwn) {
  // Its low 32 bits are unit 10, which is not open yet.
  const std::int64_t wide_unit = (std::int64_t{1} << 32) + unit;
  connect_file(wide_unit, access_mode::write, transfer_path::descriptor);
  std::int32_t status = status_before;
  names[0].set(&unit, first_handler, &status);
  EXPECT_EQ(status, EBADF);
  names[0].set(&wide_unit, first_handler, &status);
  EXPECT_EQ(status, 0);

  connect_file(unit, access_mode::write, transfer_path::descriptor);
  names[0].set(&unit, second_handler, &status);
  EXPECT_EQ(status, 0);
  // Both units are open now with different handlers, so a mix-up in either direction would return
  // the other one's address.
  for (const procedure_names& procedures : names) {
    SCOPED_TRACE(procedures.name);
    std::intptr_t read = 0;
    procedures.get(&wide_unit, &read, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read, address_of(first_handler));
    procedures.get(&unit, &read, &status);
    EXPECT_EQ(read, address_of(second_handler));
  }
}

TEST_F(IoErrorHandlers, TheUnitIsFreeForOtherThreadsAfterEitherCall) {
  connect_file(unit, access_mode::write, transfer_path::descriptor);
  // With a second thread about, the runtime's holds take the unit's lock.
  std::thread([] {}).join();
  std::int32_t set_status = status_before;
  std::int32_t get_status = status_before;
  std::intptr_t read = 0;
  names[0].set(&unit, first_handler, &set_status);
  names[1].get(&unit, &read, &get_status);
  int write_status = -1;
  // The write comes from another thread because a lock still held by this one would stand in its
  // way. The join also makes write_status readable here without a race.
  std::thread([&] { write_status = qelrt::write_record(unit, "after", 5); }).join();
  EXPECT_EQ(set_status, 0);
  EXPECT_EQ(get_status, 0);
  EXPECT_EQ(write_status, 0);
  // Disconnecting brings buffered output to the file, so it has to come before the contents are
  // read.
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents_of(unit), "after\n");
}

}  // namespace

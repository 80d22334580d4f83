// The lock variable through every routine and every state, as a Fortran
// compiler calls the routines. Misuse must end the process, so those cells
// run in a child whose lock variable the parent can still read afterwards.
#include <libqel.h>
#include <qelrt/unit.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t garbage = 7;

struct child_end {
  int status = 0;
  std::string standard_error;
};

// Runs body in a child with its standard error captured.
child_end run_in_child(const std::function<void()>& body) {
  int report[2];
  if (pipe(report) != 0) return {};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    dup2(report[1], STDERR_FILENO);
    body();
    _exit(0);
  }
  close(report[1]);
  child_end end;
  char chunk[256];
  ssize_t got;
  while ((got = read(report[0], chunk, sizeof chunk)) > 0)
    end.standard_error.append(chunk, static_cast<std::size_t>(got));
  close(report[0]);
  waitpid(child, &end.status, 0);
  return end;
}

// What the runtime writes for this message at this location, for comparison.
std::string runtime_report(std::int32_t message, std::int32_t location) {
  return run_in_child([=] {
           __f90_banner();
           __f90_write_message(message);
           __f90_write_loc(&location);
         })
      .standard_error;
}

// A lock variable in memory shared with the children.
class LockVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    void* shared = mmap(nullptr, sizeof(std::int32_t), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    lock = static_cast<std::int32_t*>(shared);
  }
  void TearDown() override { munmap(lock, sizeof(std::int32_t)); }

  std::int32_t* lock = nullptr;
};

enum class routine { init, destroy, set, unset, test };

struct routine_case {
  routine which;
  const char* name;
  std::int32_t location;  // its code in a misuse report
};

constexpr routine_case routines[] = {
    {routine::init, "omp_init_lock", 0},  {routine::destroy, "omp_destroy_lock", 0},
    {routine::set, "omp_set_lock", 33},   {routine::unset, "omp_unset_lock", 34},
    {routine::test, "omp_test_lock", 35},
};

// The result of omp_test_lock_, or none for the subroutines.
constexpr std::int32_t no_result = -100;

std::int32_t call(routine which, std::int32_t* lock) {
  switch (which) {
    case routine::init:
      omp_init_lock_(lock);
      break;
    case routine::destroy:
      omp_destroy_lock_(lock);
      break;
    case routine::set:
      omp_set_lock_(lock);
      break;
    case routine::unset:
      omp_unset_lock_(lock);
      break;
    case routine::test:
      return omp_test_lock_(lock);
  }
  return no_result;
}

// One cell: the new lock value and result, or the runtime message that ends
// the process (the variable then keeps its value).
struct cell {
  std::int32_t after = 0;
  std::int32_t result = no_result;
  std::int32_t fatal_message = 0;
};

constexpr cell to(std::int32_t after, std::int32_t result = no_result) {
  return {after, result, 0};
}
constexpr cell fatal(std::int32_t message) { return {0, no_result, message}; }

constexpr std::int32_t states[] = {0, -1, 1, garbage};

// Rows as in routines, columns as in states.
const cell transitions[5][4] = {
    {to(-1), to(-1), to(-1), to(-1)},
    {to(0), to(0), to(0), to(0)},
    {fatal(2021), to(1), fatal(2022), to(1)},
    {fatal(2021), fatal(2022), to(-1), fatal(2022)},
    {fatal(2021), to(1, 1), to(1, 0), fatal(2021)},
};

TEST_F(LockVariable, EveryRoutineInEveryStateFollowsTheTransitionTable) {
  for (std::size_t row = 0; row < std::size(routines); ++row) {
    const routine_case& r = routines[row];
    for (std::size_t column = 0; column < std::size(states); ++column) {
      const std::int32_t before = states[column];
      const cell& expected = transitions[row][column];
      SCOPED_TRACE(std::string(r.name) + " on " + std::to_string(before));
      *lock = before;
      if (expected.fatal_message == 0) {
        EXPECT_EQ(call(r.which, lock), expected.result);
        EXPECT_EQ(*lock, expected.after);
        continue;
      }
      const child_end end = run_in_child([&] { call(r.which, lock); });
      EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGABRT)
          << "status " << end.status;
      // The report comes first; an emulator may add a line of its own after
      // the abort.
      const std::string report = runtime_report(expected.fatal_message, r.location);
      EXPECT_EQ(end.standard_error.substr(0, report.size()), report);
      EXPECT_NE(end.standard_error.find(r.name), std::string::npos) << end.standard_error;
      EXPECT_EQ(*lock, before) << "the lock variable changed on the way to abort";
    }
  }
}

TEST_F(LockVariable, TestLockTakesAFreeLockOnceAndUnsetFreesIt) {
  omp_init_lock_(lock);
  EXPECT_EQ(omp_test_lock_(lock), 1);
  EXPECT_EQ(omp_test_lock_(lock), 0);
  EXPECT_EQ(*lock, 1);
  omp_unset_lock_(lock);
  EXPECT_EQ(*lock, -1);
  omp_set_lock_(lock);
  omp_destroy_lock_(lock);
  EXPECT_EQ(*lock, 0);
}

}  // namespace

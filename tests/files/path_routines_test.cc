/*
 * Calls path routines that take Fortran-style character arguments and checks their status, errno
 * and effect on real files. Wrappers for the host's file calls, fork and execv are defined in this
 * program, so a test can tell whether a routine reached the system, make fork fail or put another
 * program in place of chmod. The fixture makes a scratch directory the working directory, which
 * lets the tests use short relative names. Bad names go through a table: routines_taking_a_name()
 * lists the calls, and expect_failures() runs one name through all of them and compares the
 * results. Overrides of global state, such as fork_failure, chmod_program and HOME, are put back
 * by the test that sets them.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fortran_text.h"
#include "host_calls.h"
#include "libqel.h"
#include "scratch_directory.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

// These provide the counters host_calls_of_access and so on that host_calls() adds up. A function
// added here must join that sum as well, or expect_failures() will not notice calls to it.
QEL_COUNT_HOST_CALL(int, access, (const char* path, int mode), (path, mode))
QEL_COUNT_HOST_CALL(int, chdir, (const char* path), (path))
QEL_COUNT_HOST_CALL(int, link, (const char* from, const char* to), (from, to))
QEL_COUNT_HOST_CALL(int, symlink, (const char* from, const char* to), (from, to))
QEL_COUNT_HOST_CALL(int, unlink, (const char* path), (path))
QEL_COUNT_HOST_CALL(int, rename, (const char* from, const char* to), (from, to))

// fork is counted, and fails with fork_failure while that is not 0.
static int fork_failure = 0;
// Named like the counters of the macro, so that host_calls() can add it in the same way.
inline std::atomic<long> host_calls_of_fork{0};
// Default visibility lets the dynamic linker bind a shared library's call to this definition,
// which it finds in the program before the C library's. The count goes up before the failure test,
// so a refused fork is counted too.
extern "C" __attribute__((visibility("default"))) pid_t fork() {
  ++host_calls_of_fork;
  using function = pid_t (*)();
  // RTLD_NEXT skips this definition and finds the following one. A plain lookup by name could
  // return this same function, and the call below would then recurse without end.
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "fork"));
  if (fork_failure != 0) {
    errno = fork_failure;
    return -1;
  }
  return next();
}

// Where /bin/chmod is looked for; a test can point it at a missing program.
static const char* chmod_program = "/bin/chmod";
// Replaces the path on an exact match and leaves argv alone, so the program still gets the same
// arguments. A child made by fork has a copy of its parent's memory, so it sees the chmod_program
// that was set before the fork.
extern "C" __attribute__((visibility("default"))) int execv(const char* path, char* const argv[]) {
  using function = int (*)(const char*, char* const[]);
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "execv"));
  if (std::strcmp(path, "/bin/chmod") == 0) path = chmod_program;
  return next(path, argv);
}

namespace {

// The counters are never reset, and the fixture's own change of directory may count as well.
// Compare two readings taken around a call instead of relying on the total. execv is not part of
// the sum.
long host_calls() {
  return host_calls_of_access + host_calls_of_chdir + host_calls_of_link + host_calls_of_symlink +
         host_calls_of_unlink + host_calls_of_rename + host_calls_of_fork;
}

// The working directory belongs to the whole process, so TearDown must put it back for later
// tests. The scratch member is built before SetUp and destroyed after TearDown, so the process has
// left the directory by the time the member goes.
class PathRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(scratch.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  scratch_directory scratch;

 private:
  fs::path previous_;
};

// One routine called with one name, the other arguments valid.
struct name_call {
  // Serves both as the key into the expected map and as the label in failure messages.
  const char* routine;
  std::function<int(const std::string& name)> call;
};

// Routines with two names have a row for each position. The lengths follow the visible arguments
// in the same order, so link_("file", n.data(), 4, n.size()) has a 4-byte existing name and n as
// the new one. Rows run in this order, which matters where an earlier call changes the directory.
std::vector<name_call> routines_taking_a_name() {
  return {
      {"access_", [](const std::string& n) { return access_(n.data(), "r", n.size(), 1); }},
      {"chdir_", [](const std::string& n) { return chdir_(n.data(), n.size()); }},
      {"chmod_", [](const std::string& n) { return chmod_(n.data(), "644", n.size(), 3); }},
      {"link_ (existing)",
       [](const std::string& n) { return link_(n.data(), "new", n.size(), 3); }},
      {"link_ (new)", [](const std::string& n) { return link_("file", n.data(), 4, n.size()); }},
      {"symlnk_ (target)",
       [](const std::string& n) { return symlnk_(n.data(), "new", n.size(), 3); }},
      {"symlnk_ (link)",
       [](const std::string& n) { return symlnk_("file", n.data(), 4, n.size()); }},
      {"unlink_", [](const std::string& n) { return unlink_(n.data(), n.size()); }},
      {"rename_ (from)",
       [](const std::string& n) { return rename_(n.data(), "new", n.size(), 3); }},
      {"rename_ (to)", [](const std::string& n) { return rename_("file", n.data(), 4, n.size()); }},
  };
}

// The status each routine gives for a bad name, and whether it sets errno.
struct expected_failure {
  // Also the errno value expected when sets_errno is true, so a row for success needs sets_errno
  // false.
  int status;
  bool sets_errno = true;
  // True lifts the check that no host call was made; it does not demand that one was.
  bool calls_host = false;
};

// The map needs an entry for every row of the table, since at() throws for a missing key.
void expect_failures(const std::string& name, const char* what,
                     const std::map<std::string, expected_failure>& expected) {
  for (const name_call& r : routines_taking_a_name()) {
    const auto& want = expected.at(r.routine);
    // The routine gets a pointer to the bytes of name itself, so comparing with this copy
    // afterwards shows any trimming or ending done in place.
    const std::string copy = name;
    errno = 12345;
    const long calls_before = host_calls();
    const int status = r.call(name);
    EXPECT_EQ(status, want.status) << r.routine << " with " << what;
    // For example {ENOENT, true, true} wants errno to be ENOENT, while {1021, false} returns 1021
    // and wants the 12345 set above to survive.
    EXPECT_EQ(errno, want.sets_errno ? want.status : 12345) << r.routine << " with " << what;
    if (!want.calls_host) {
      EXPECT_EQ(host_calls(), calls_before) << r.routine << " with " << what;
    }
    EXPECT_EQ(name, copy) << r.routine << " changed its argument";
  }
}

TEST_F(PathRoutines, HiddenLengthOf1024IsRefusedBeforeTrimmingExceptByRename) {
  // With the file present, a refusal cannot come from a missing name, and rename_ has something to
  // move.
  scratch.file("file");
  const expected_failure too_long{ENAMETOOLONG};
  const expected_failure renamed{0, false, true};
  // rename_ trims first, so the long variable names the file; each rename
  // call moves it, so the second one is given the new name back.
  expect_failures(padded("file", 1024), "a 1024-byte variable",
                  {{"access_", too_long},
                   {"chdir_", too_long},
                   {"chmod_", too_long},
                   {"link_ (existing)", too_long},
                   {"link_ (new)", too_long},
                   {"symlnk_ (target)", too_long},
                   {"symlnk_ (link)", too_long},
                   {"unlink_", too_long},
                   {"rename_ (from)", renamed},
                   {"rename_ (to)", {ENOENT, true, true}}});
  // The "rename_ (from)" row moved file to new. The "rename_ (to)" row then found no file to move
  // and got ENOENT, so new is still here.
  EXPECT_TRUE(fs::exists("new"));
}

// No file exists during the first calls, so a routine that looked the name up before testing the
// length would give ENOENT instead. The negative length is tried in the second position for chmod_
// and symlnk_.
TEST_F(PathRoutines, NegativeHiddenLengthIsTooLong) {
  errno = 0;
  EXPECT_EQ(access_("file", "r", negative_length, 1), ENAMETOOLONG);
  EXPECT_EQ(chdir_("file", negative_length), ENAMETOOLONG);
  EXPECT_EQ(chmod_("file", "644", 4, negative_length), ENAMETOOLONG);
  EXPECT_EQ(link_("file", "new", negative_length, 3), ENAMETOOLONG);
  EXPECT_EQ(symlnk_("file", "new", 4, negative_length), ENAMETOOLONG);
  EXPECT_EQ(unlink_("file", negative_length), ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // The low half of a 64-bit length is what counts.
  scratch.file("file");
  // The low 32 bits of 0x100000004 are 4, which makes the name "file". Taken as a full 64-bit
  // number, the length would be far above the limit.
  EXPECT_EQ(access_("file", "r", static_cast<std::size_t>(0x1'0000'0004ULL), 1), 0);
}

TEST_F(PathRoutines, EmptyAllBlankAndNulLedNamesFailAsEachRoutineSays) {
  const expected_failure invalid{EINVAL};
  const expected_failure link_refusal{ENAMETOOLONG};
  const expected_failure host_enoent{ENOENT, true, true};
  const expected_failure empty_name{1021, false};
  // The s suffix keeps the leading NUL, so the last name has a length of 5 although its text ends
  // at once. No file called "file" exists here, yet link_ and rename_ must refuse an empty second
  // name without a host call.
  for (const std::string& name : {""s, padded("", 40), "\0file"s}) {
    expect_failures(name, "an empty name",
                    {{"access_", invalid},
                     {"chdir_", invalid},
                     {"chmod_", invalid},
                     {"link_ (existing)", link_refusal},
                     {"link_ (new)", link_refusal},
                     {"symlnk_ (target)", invalid},
                     {"symlnk_ (link)", invalid},
                     {"unlink_", host_enoent},
                     {"rename_ (from)", empty_name},
                     {"rename_ (to)", empty_name}});
  }
}

TEST_F(PathRoutines, NameEndsAtAnEmbeddedNul) {
  scratch.file("abc", "x");
  // Ten bytes are passed: abc, the NUL, def and three blanks. Trailing blanks alone are not enough
  // to find abc; the text from the NUL on must be dropped too. The calls below make a second link
  // abc2, rename it to abc3 and remove that, which leaves abc.
  const std::string name = "abc\0def   "s;
  EXPECT_EQ(access_(name.data(), "r", name.size(), 1), 0);
  EXPECT_EQ(link_(name.data(), "abc2", name.size(), 4), 0);
  EXPECT_EQ(rename_("abc2\0zz"s.data(), "abc3", 7, 4), 0);
  EXPECT_EQ(unlink_("abc3\0abc"s.data(), 8), 0);
  EXPECT_TRUE(fs::exists("abc"));
  EXPECT_FALSE(fs::exists("abc3"));
}

TEST_F(PathRoutines, AccessTestsExistenceBeforeTheModeLettersInOneHostCall) {
  scratch.file("plain");
  scratch.file("program");
  scratch.file("locked");
  fs::create_directories("dir");
  fs::create_directories("closed/inner");
  fs::permissions("plain", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions("program", fs::perms::owner_all);
  fs::permissions("locked", fs::perms::none);
  fs::permissions("dir", fs::perms::owner_all);
  fs::permissions("closed", fs::perms::none);
  // Read, write and search permissions are all granted to root; execute
  // only where some execute bit is set.
  const bool root = geteuid() == 0;
  // Root passes the read, write and search checks whatever the permission bits say, so the
  // expected status depends on who runs the test.
  const int refused_but_to_root = root ? 0 : EACCES;
  // The mode is a std::string so that "r\0"s passes two bytes. A NUL in the mode counts as a bad
  // letter, unlike one in a name, which ends the name.
  const struct {
    const char* name;
    std::string mode;
    int status;
  } cases[] = {
      {"missing", "q", ENOENT},
      {"plain", "q", EINVAL},
      {"plain", "R", EINVAL},
      {"plain", "r\0"s, EINVAL},
      {"plain", "rw", 0},
      {"program", "rw x", 0},
      {"plain", "rw x", EACCES},
      {"plain", "    ", 0},
      {"plain", "", 0},
      {"plain", "wrrw", 0},
      {"missing", "", ENOENT},
      // Each letter alone, and a bad letter after good ones.
      {"plain", "r", 0},
      {"plain", "w", 0},
      {"plain", "x", EACCES},
      {"program", "x", 0},
      {"plain", " r w ", 0},
      {"plain", "rq", EINVAL},
      {"missing", "r", ENOENT},
      {"missing", "w", ENOENT},
      {"missing", "x", ENOENT},
      {"missing", "   ", ENOENT},
      {"missing", "rq", ENOENT},
      // A directory: x is search permission.
      {"dir", "r", 0},
      {"dir", "w", 0},
      {"dir", "x", 0},
      {"dir", "rwx", 0},
      {"dir", "q", EINVAL},
      // The lookup fails before any letter counts.
      {"plain/below", "r", ENOTDIR},
      {"plain/below", "q", ENOTDIR},
      {"plain/below", "", ENOTDIR},
      {"closed/inner", "r", refused_but_to_root},
      {"closed/inner", "q", root ? EINVAL : EACCES},
      // No permission at all.
      {"locked", "r", refused_but_to_root},
      {"locked", "w", refused_but_to_root},
      {"locked", "x", EACCES},
      {"locked", "", 0},
      {"locked", " ", 0},
      {"locked", "q", EINVAL},
  };
  for (const auto& c : cases) {
    errno = 0;
    const long calls_before = host_calls_of_access;
    EXPECT_EQ(access_(c.name, c.mode.data(), std::strlen(c.name), c.mode.size()), c.status)
        << c.name << " '" << c.mode << "'";
    // Exactly one access call is allowed even for a bad letter, so existence and permissions
    // cannot be tested by two separate calls.
    EXPECT_EQ(host_calls_of_access - calls_before, 1) << c.name << " '" << c.mode << "'";
    if (c.status != 0) {
      EXPECT_EQ(errno, c.status);
    }
  }
  // Without this an ordinary user could not list or remove closed/inner.
  fs::permissions("closed", fs::perms::owner_all);
}

TEST_F(PathRoutines, ChdirChangesTheWorkingDirectory) {
  fs::create_directory("sub");
  const std::string name = padded("sub", 200);
  EXPECT_EQ(chdir_(name.data(), name.size()), 0);
  // current_path() gives a path without symbolic links, while the scratch path may lead through
  // one, hence canonical().
  EXPECT_EQ(fs::current_path(), fs::canonical(scratch.path() / "sub"));
  EXPECT_EQ(chdir_("nowhere", 7), ENOENT);
}

TEST_F(PathRoutines, ChmodRunsTheProgramAndReturnsItsWaitStatus) {
  scratch.file("f");
  fs::permissions("f", fs::perms::owner_read | fs::perms::owner_write);
  const std::string mode = padded("u+x", 10);
  EXPECT_EQ(chmod_("f", mode.data(), 1, mode.size()), 0);
  EXPECT_NE(fs::status("f").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(chmod_("f", "600", 1, 3), 0);
  EXPECT_EQ(fs::status("f").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);

  const int missing = chmod_("missing", "u+x", 7, 3);
  ASSERT_TRUE(WIFEXITED(missing)) << missing;
  EXPECT_NE(WEXITSTATUS(missing), 0);
  // The raw wait status is returned, with the exit code in the second byte: an exit code of 1
  // comes back as 256.
  EXPECT_EQ(missing, WEXITSTATUS(missing) * 256);
}

TEST_F(PathRoutines, ChmodGives127TimesBeforeWhenTheProgramCannotStart) {
  scratch.file("f");
  // The path is swapped by the execv wrapper above. The child then cannot start the program, and
  // its exit code of 127 arrives as 127 * 256 = 32512.
  chmod_program = "/nonexistent/chmod";
  const int status = chmod_("f", "u+x", 1, 3);
  chmod_program = "/bin/chmod";
  EXPECT_EQ(status, 127 * 256);
}

TEST_F(PathRoutines, ChmodTestsBothLengthsBeforeEitherConversion) {
  const std::string long_mode = padded("u+x", 32);
  errno = 0;
  // The blank name alone would give EINVAL. ENAMETOOLONG shows that the length of the mode was
  // tested first. That limit applies before trimming: 32 bytes are refused and 31 accepted, though
  // both hold just u+x.
  EXPECT_EQ(chmod_("   ", long_mode.data(), 3, long_mode.size()), ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(chmod_("f", "   ", 1, 3), EINVAL);
  scratch.file("f");
  const std::string longest_mode = padded("u+x", 31);
  EXPECT_EQ(chmod_("f", longest_mode.data(), 1, longest_mode.size()), 0);
}

TEST_F(PathRoutines, ChmodReturnsTheErrorOfAFailedForkOrWait) {
  scratch.file("f");
  fork_failure = EAGAIN;
  const int status = chmod_("f", "u+x", 1, 3);
  fork_failure = 0;
  EXPECT_EQ(status, EAGAIN);

  // With SIGCHLD ignored the child is reaped by the system and wait fails.
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &previous);
  EXPECT_EQ(chmod_("f", "u+x", 1, 3), ECHILD);
  // Left ignored, SIGCHLD would make the waits of later tests fail in the same way.
  sigaction(SIGCHLD, &previous, nullptr);
}

TEST_F(PathRoutines, ChmodLeavesOtherChildrenForTheProgramToWaitFor) {
  scratch.file("f");
  const pid_t other = fork();
  // _exit skips the exit handlers and the flushing of output buffers that the child copied from
  // the test program.
  if (other == 0) _exit(9);
  // Let the other child end first, so that a wait for any child would take it.
  siginfo_t info{};
  // WNOWAIT leaves the ended child waitable, so the waitpid below can still collect it, provided
  // chmod_ waited for its own child alone.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(chmod_("f", "u+x", 1, 3), 0);
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_EQ(WEXITSTATUS(status), 9);
}

TEST_F(PathRoutines, GetcwdBlankPadsOrCutsAndSaysWhenItCut) {
  const std::string here = fs::current_path().string();
  // The # filling shows bytes that were not written. Seven more than the path needs must come back
  // as seven blanks, while the exact fit below leaves no room for a closing NUL.
  std::string wide(here.size() + 7, '#');
  EXPECT_EQ(getcwd_(wide.data(), wide.size()), 0);
  EXPECT_EQ(wide, padded(here, wide.size()));

  std::string exact(here.size(), '#');
  EXPECT_EQ(getcwd_(exact.data(), exact.size()), 0);
  EXPECT_EQ(exact, here);

  std::string narrow(5, '#');
  errno = 4321;
  EXPECT_EQ(getcwd_(narrow.data(), narrow.size()), -1);
  EXPECT_EQ(narrow, here.substr(0, 5));
  EXPECT_EQ(errno, 4321);
}

TEST_F(PathRoutines, GetcwdFailsWhenTheDirectoryIsGone) {
  fs::create_directory("doomed");
  fs::current_path("doomed");
  // The process still stands in the removed directory, so its working directory no longer has a
  // name. The variable must then keep its old contents.
  fs::remove(scratch.path() / "doomed");
  std::string variable = "unchanged";
  EXPECT_EQ(getcwd_(variable.data(), variable.size()), ENOENT);
  EXPECT_EQ(variable, "unchanged");
}

TEST_F(PathRoutines, LinkSymlinkRenameAndUnlinkWorkOnTrimmedNames) {
  scratch.file("data", "payload");
  const std::string data = padded("data", 30), hard = padded("hard", 12);
  EXPECT_EQ(link_(data.data(), hard.data(), data.size(), hard.size()), 0);
  EXPECT_EQ(fs::hard_link_count("data"), 2u);
  EXPECT_EQ(link_("data", "hard", 4, 4), EEXIST);

  EXPECT_EQ(symlnk_("data  ", "soft  ", 6, 6), 0);
  // The target is stored trimmed, as "data" and not "data  ".
  EXPECT_EQ(fs::read_symlink("soft"), "data");
  // A symbolic link may point at nothing.
  EXPECT_EQ(symlnk_("nowhere", "dangling", 7, 8), 0);
  // is_symlink looks at the link itself; exists() would follow it and give false.
  EXPECT_TRUE(fs::is_symlink("dangling"));

  EXPECT_EQ(rename_("hard   ", "moved  ", 7, 7), 0);
  EXPECT_TRUE(fs::exists("moved"));
  EXPECT_EQ(rename_("missing", "x", 7, 1), ENOENT);

  EXPECT_EQ(unlink_("moved  ", 7), 0);
  EXPECT_EQ(unlink_("moved", 5), ENOENT);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(PathRoutines, RenameRefusesANameItWouldHaveHadToCut) {
  scratch.file("file");
  // All 1024 bytes are letters, so trimming cannot shorten the name as it does for a padded one.
  const std::string long_name(1024, 'n');
  errno = 0;
  EXPECT_EQ(rename_("file", long_name.data(), 4, long_name.size()), ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_TRUE(fs::exists("file"));
}

TEST_F(PathRoutines, HomeExpansionAppliesToLinkSymlinkAndUnlink) {
  const char* old_home = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old_home ? old_home : "";
  setenv("HOME", scratch.path().c_str(), 1);
  scratch.file("old.dat");
  EXPECT_EQ(link_("~/old.dat", "~/new.dat", 9, 9), 0);
  EXPECT_EQ(symlnk_("~/old.dat", "~/sym.dat", 9, 9), 0);
  EXPECT_EQ(fs::read_symlink("sym.dat"), scratch.path() / "old.dat");
  EXPECT_EQ(unlink_("~/old.dat  ", 11), 0);
  EXPECT_FALSE(fs::exists("old.dat"));

  // No user lookup: ~name is $HOME followed by name.
  fs::create_directory(scratch.path().string() + "user");
  scratch.file("x");
  const std::string tilde_user = "~user/x";
  std::ofstream(scratch.path().string() + "user/x") << "";
  EXPECT_EQ(unlink_(tilde_user.data(), tilde_user.size()), 0);
  fs::remove_all(scratch.path().string() + "user");

  // An expanded name that does not fit is refused, not cut.
  const std::string long_home = "/" + std::string(1020, 'h');
  // HOME is now 1021 bytes long, so ~/abcdef would expand to 1028. The file x exists, so the
  // refusal from link_ is about length and not a missing name.
  setenv("HOME", long_home.c_str(), 1);
  errno = 0;
  EXPECT_EQ(unlink_("~/abcdef", 8), ENAMETOOLONG);
  EXPECT_EQ(link_("x", "~/abcdef", 1, 8), ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);

  unsetenv("HOME");
  scratch.file("~");
  EXPECT_EQ(unlink_("~", 1), 0) << "without HOME the tilde is a name";
  if (old_home) setenv("HOME", saved.c_str(), 1);
}

}  // namespace

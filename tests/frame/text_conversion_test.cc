/*
 * Checks the conversions between blank-padded Fortran text and NUL-terminated C strings. Most
 * tests pass a text, its length and a local buffer to one conversion, then compare the string, the
 * status and often errno with table values. Tables use std::string literals so that embedded NULs
 * and trailing blanks reach the routine. The conversions differ in when the length limit applies,
 * in how empty names are reported and in whether errno is set, so each has tests of its own.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fortran_text.h"
#include "frame/util.h"

using namespace std::string_literals;

namespace {

// Counts the bytes after an embedded NUL too, since size() does not stop there.
hidden_length length_of(const std::string& text) { return static_cast<hidden_length>(text.size()); }

// Sets or unsets HOME for one test.
class home_variable {
 public:
  // A null value means HOME is unset. The old value is copied first, because setenv may invalidate
  // the pointer getenv returned.
  explicit home_variable(const char* value) {
    if (const char* old = std::getenv("HOME")) saved_ = old, had_ = true;
    if (value != nullptr)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
  }
  ~home_variable() {
    if (had_)
      setenv("HOME", saved_.c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  std::string saved_;
  // Tells an unset HOME from an empty one, so the destructor restores an empty value instead of
  // removing the variable.
  bool had_ = false;
};

// Copies the result out before the local buffer goes away, and turns a null result into a marker
// that no case expects by accident.
std::string g_char(const std::string& text) {
  char buffer[path_buffer_size];
  const char* result = __f90_g_char(text.data(), length_of(text), buffer);
  return result != nullptr ? std::string(result) : "<does not fit>"s;
}

TEST(HomeExpansion, ReplacesOnlyALeadingTilde) {
  home_variable home("/home/u");
  // Trailing blanks go and the text ends at its first NUL. The tilde is replaced as a single
  // character with no user lookup, so "~other" becomes "/home/uother".
  const std::pair<std::string, std::string> cases[] = {{"~/data    ", "/home/u/data"},
                                                       {"~", "/home/u"},
                                                       {"~   ", "/home/u"},
                                                       {"~other", "/home/uother"},
                                                       {"a~b  ", "a~b"},
                                                       {"    ", ""},
                                                       {"", ""},
                                                       {"ab\0cd  "s, "ab"},
                                                       {"~/x\0y"s, "/home/u/x"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(g_char(text), expected) << text;
}

TEST(HomeExpansion, LeavesTheTildeWhenHomeIsUnset) {
  home_variable home(nullptr);
  EXPECT_EQ(g_char("~/data  "), "~/data");
}

TEST(HomeExpansion, RefusesANameThatNoLongerFitsAndWritesNothingPastTheBuffer) {
  // 1000 bytes of HOME, the slash and 22 more make 1023, which leaves room for the NUL in 1024.
  // One more x is refused.
  const std::string long_home(1000, 'h');
  home_variable home(long_home.c_str());
  EXPECT_EQ(g_char("~/" + std::string(22, 'x')), long_home + "/" + std::string(22, 'x'))
      << "1023 bytes still fit";
  EXPECT_EQ(g_char("~/" + std::string(23, 'x')), "<does not fit>");
  // The callers turn that into ENAMETOOLONG.
  char buffer[path_buffer_size];
  // Expands to 1000 + 1 + 500 = 1501 bytes, although the name itself is short enough.
  const std::string name = "~/" + std::string(500, 'y');
  errno = 0;
  EXPECT_EQ(home_path(name.data(), length_of(name), buffer).status, ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(BlankFillingCopy, CutsOrPadsToTheVariable) {
  const std::tuple<const char*, int, std::string> cases[] = {
      {"abc", 5, "abc  "}, {"abc", 2, "ab"}, {"", 5, "     "}, {"abc", 3, "abc"}};
  for (const auto& [source, length, expected] : cases) {
    // The '#' bytes past the given length must survive: "abc" with length 2 leaves "ab######".
    std::string variable(8, '#');
    __f90_b_char(source, variable.data(), length);
    EXPECT_EQ(variable.substr(0, static_cast<std::size_t>(length)), expected);
    EXPECT_EQ(variable.substr(static_cast<std::size_t>(length)),
              std::string(8 - static_cast<std::size_t>(length), '#'));
  }
  std::string untouched = "####";
  // A zero or negative length writes nothing, not even a terminator.
  __f90_b_char("abc", untouched.data(), 0);
  __f90_b_char("abc", untouched.data(), -3);
  EXPECT_EQ(untouched, "####");
}

struct conversion_case {
  std::string text;
  int status;            // 0 when the conversion succeeds
  std::string expected;  // the string it gives
};

TEST(StrictPath, LengthIsTestedBeforeTrimmingAndEmptyNamesAreRefused) {
  // The declared length decides: "/tmp" padded to 1024 is refused although its trimmed form has
  // four characters.
  const conversion_case cases[] = {{padded("/tmp", 1023), 0, "/tmp"},
                                   {padded("/tmp", 1024), ENAMETOOLONG, ""},
                                   {"", EINVAL, ""},
                                   {"    ", EINVAL, ""},
                                   {"\0abc"s, EINVAL, ""},
                                   {"abc\0def  "s, 0, "abc"},
                                   {"a b  ", 0, "a b"}};
  for (const auto& c : cases) {
    char buffer[path_buffer_size];
    errno = 0;
    const converted_text result = strict_path(c.text.data(), length_of(c.text), buffer);
    EXPECT_EQ(result.status, c.status) << c.text.size();
    if (c.status == 0) {
      EXPECT_STREQ(result.string, c.expected.c_str());
    } else {
      EXPECT_EQ(errno, c.status);
    }
  }
  char buffer[path_buffer_size];
  // A length of -1 counts as too long, not as empty.
  EXPECT_EQ(strict_path("abc", -1, buffer).status, ENAMETOOLONG);
  char mode[mode_buffer_size];
  // The limit follows the buffer passed: with the mode buffer 31 is accepted and 32 refused.
  EXPECT_EQ(strict_path(padded("u+x", 31).data(), 31, mode).status, 0);
  EXPECT_EQ(strict_path(padded("u+x", 32).data(), 32, mode).status, ENAMETOOLONG);
}

TEST(StrictPath, TextHoldingANulIsUsedInPlace) {
  const std::string text = "abc\0def"s;
  char buffer[path_buffer_size];
  // Compares addresses, not characters. The result points into the caller's text, so it is valid
  // no longer than that text.
  EXPECT_EQ(strict_path(text.data(), length_of(text), buffer).string, text.data());
}

TEST(StatName, LimitAppliesAfterTrimmingAndANulKeepsTheBlanksBeforeIt) {
  // Here 2000 declared bytes are fine because three remain after trimming, and empty names
  // succeed. With a NUL present, the blanks before it stay part of the name.
  const conversion_case cases[] = {{padded("abc", 2000), 0, "abc"},
                                   {std::string(1023, 'n'), 0, std::string(1023, 'n')},
                                   {padded(std::string(1024, 'n'), 1030), ENAMETOOLONG, ""},
                                   {"     ", 0, ""},
                                   {"", 0, ""},
                                   {"ab  \0cd"s, 0, "ab  "},
                                   {"\0abc"s, 0, ""}};
  for (const auto& c : cases) {
    char buffer[path_buffer_size];
    errno = 0;
    const converted_text result = stat_name(c.text.data(), length_of(c.text), buffer);
    EXPECT_EQ(result.status, c.status) << c.text.size();
    if (c.status == 0) {
      EXPECT_EQ(std::string(result.string), c.expected);
    } else {
      EXPECT_EQ(errno, c.status);
    }
  }
}

TEST(LenientPath, EmptyNamesGive1021WithErrnoUntouched) {
  for (const std::string& text : {""s, "   "s, "\0x"s}) {
    char buffer[path_buffer_size];
    // Starts errno at a nonzero value so that both clearing and setting it would show.
    errno = 77;
    EXPECT_EQ(lenient_path(text.data(), length_of(text), buffer).status, 1021);
    EXPECT_EQ(errno, 77);
  }
  char buffer[path_buffer_size];
  // The same declared length that strict_path refuses is accepted here, since one character
  // remains after trimming.
  const std::string name = padded("a", 1024);
  EXPECT_STREQ(lenient_path(name.data(), length_of(name), buffer).string, "a");
}

TEST(LenientPath, RefusesANameItWouldHaveToCut) {
  char buffer[path_buffer_size];
  const std::string fits(1023, 'f');
  EXPECT_EQ(std::string(lenient_path(fits.data(), length_of(fits), buffer).string), fits);
  const std::string too_long(1024, 'f');
  errno = 0;
  EXPECT_EQ(lenient_path(too_long.data(), length_of(too_long), buffer).status, ENAMETOOLONG);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(CommandText, HasNoLengthLimitAndRefusesEmptyCommands) {
  // The ten trailing blanks must be trimmed, leaving exactly 100000 characters.
  const std::string long_command = padded(std::string(100000, 'c'), 100010);
  const command_string command = command_text(long_command.data(), length_of(long_command));
  ASSERT_TRUE(command);
  EXPECT_EQ(std::strlen(command.string), 100000u);

  for (const std::string& text : {""s, "  "s, "\0ls"s}) {
    errno = 0;
    const command_string empty = command_text(text.data(), length_of(text));
    EXPECT_FALSE(empty);
    // The status carries the negated code while errno holds the positive one.
    EXPECT_EQ(empty.status, -1021);
    EXPECT_EQ(errno, 1021);
  }
  const std::string with_nul = "ls\0rm"s;
  EXPECT_EQ(command_text(with_nul.data(), length_of(with_nul)).string, with_nul.data());
}

}  // namespace

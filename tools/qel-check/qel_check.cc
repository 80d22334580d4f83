// qel-check FILE...: lists the calls of programs, shared objects and object
// files that reach a Fortran compiler's own runtime for a name libqel
// provides, and the definitions of such names that a program carries.
// Exit status 0 when there are none, 1 when there are, 2 when a file could
// not be read or checked whole (or the command line is wrong).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "elf_file.h"
#include "runtime_calls.h"

namespace {

// The statuses also rank by severity: run() keeps the largest one over the files, so the order 0 <
// 1 < 2 must hold.
constexpr int found_none = 0;
constexpr int found_some = 1;
constexpr int trouble = 2;

constexpr char usage[] =
    "usage: qel-check [--allow NAME[,NAME...]] FILE...\n"
    "       qel-check --version\n"
    "Lists the calls of programs, shared objects and object files that go to\n"
    "gfortran's or flang's own runtime for a routine libqel provides, and the\n"
    "routines of libqel's names that a program defines itself (flang's runtime\n"
    "brings its own ACCESS, FLUSH, GETARG and others with some of its\n"
    "intrinsics), each with the change to the source that makes it a call of\n"
    "the library. --allow accepts the calls of the routines named (IARGC when\n"
    "the program means COMMAND_ARGUMENT_COUNT). Exit status: 0 none, 1 some,\n"
    "2 a file could not be read or checked.\n";

// Brings names given to --allow to the upper case that check_file compares with a finding's
// routine. The cast to unsigned char is needed because std::toupper is undefined for a negative
// char.
std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Adds each name of a comma-separated list, skipping empty pieces: "iargc,,getarg" inserts IARGC
// and GETARG. Without a comma substr takes the whole rest, and the empty view then ends the loop.
void allow(std::string_view names, std::set<std::string>& allowed) {
  while (!names.empty()) {
    const auto comma = names.find(',');
    const auto name = names.substr(0, comma);
    if (!name.empty()) {
      allowed.insert(upper(name));
    }
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
}

int check_file(const std::string& path, const std::set<std::string>& allowed) {
  try {
    // bytes is declared before file because file, and the names read from it, are views into it.
    const auto bytes = qel_check::read_file(path);
    const qel_check::elf_file file(bytes);
    const auto result = qel_check::check(file);
    int status = found_none;
    for (const auto& finding : result.findings) {
      if (allowed.contains(finding.routine)) {
        continue;
      }
      std::printf("%s\n", qel_check::format(path, finding).c_str());
      status = found_some;
    }
    for (const auto& note : result.notes) {
      std::fprintf(stderr, "qel-check: %s: note: %s\n", path.c_str(), note.c_str());
    }
    // Comes after the findings so that trouble replaces found_some: a file that was not checked
    // whole gives 2 even when calls were listed.
    for (const auto& problem : result.unchecked) {
      std::fprintf(stderr, "qel-check: %s: %s\n", path.c_str(), problem.c_str());
      status = trouble;
    }
    return status;
  } catch (const qel_check::elf_error& error) {
    std::fprintf(stderr, "qel-check: %s: %s\n", path.c_str(), error.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "qel-check: %s: out of memory\n", path.c_str());
  }
  return trouble;
}

int run(int argc, char** argv) {
  std::set<std::string> allowed;
  // Paths are only collected in the loop and checked after it, so an --allow that follows a file
  // name applies to that file too.
  std::vector<std::string> paths;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && (arg == "-h" || arg == "--help")) {
      std::fputs(usage, stdout);
      return found_none;
    }
    if (options && arg == "--version") {
      std::printf("qel-check %s\n", QEL_VERSION);
      return found_none;
    }
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--allow") {
      if (i + 1 == argc) {
        std::fputs(usage, stderr);
        return trouble;
      }
      allow(argv[++i], allowed);
    } else if (options && arg.starts_with("--allow=")) {
      // 8 is the length of "--allow=".
      allow(arg.substr(8), allowed);
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "qel-check: unknown option %s\n", argv[i]);
      std::fputs(usage, stderr);
      return trouble;
    } else {
      // Also reached by a lone "-", which is too short for an option, and by everything after
      // "--".
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) {
    std::fputs(usage, stderr);
    return trouble;
  }
  int status = found_none;
  for (const auto& path : paths) {
    // A file that cannot be read does not stop the loop; the later ones are still checked.
    status = std::max(status, check_file(path, allowed));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int status = run(argc, argv);
    // Output may still sit in stdio's buffer, so a failed write can first show here; without the
    // flush a cut-off list could end with status 0 or 1.
    if (std::fflush(stdout) != 0) {
      std::perror("qel-check: standard output");
      return trouble;
    }
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qel-check: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "qel-check: unexpected failure\n");
  }
  return trouble;
}

/*
 * Finds where an ELF file reaches gfortran's or flang's runtime through an entry of the table
 * below, and which library routines a program defines itself, and words the change to the source
 * for each. check() drives the work: the flang version comes first, as it selects table entries
 * and the names flang's runtime defines. An object file is then searched by its relocations, a
 * linked one by its symbols and, for flang, its machine code. Calls gather in a finding_collector
 * before definitions are added, because the remedy for a definition names the calls that linked it
 * in.
 */
#include "runtime_calls.h"

#include <elf.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace qel_check {
namespace {

using enum fortran_compiler;
using enum call_form;

// What gfortran 12, flang 19 and flang 22 call for an intrinsic that has a
// library routine's name, as their objects' undefined symbols show (kinds
// 4 and 8, function and subroutine forms, -fdefault-integer-8 too).
// Intrinsics they expand inline, or lower to a C library function that C
// code and a standard intrinsic call as well (BESJ0 and the other Bessel
// names, ERF, ERFC, DERF, DERFC; gfortran's MALLOC and FREE), and
// gfortran's ISHFTC and LNBLNK, whose entries the standard ISHFTC and
// LEN_TRIM share, and flang 22's LNBLNK, expanded inline, leave nothing to
// tell them by.
constexpr runtime_entry entries[] = {
    {"_gfortran_access_func", gfortran, "ACCESS", function, "INTEGER"},
    {"_gfortran_chdir_i4", gfortran, "CHDIR", function, "INTEGER"},
    {"_gfortran_chdir_i8", gfortran, "CHDIR", function, "INTEGER"},
    {"_gfortran_chdir_i4_sub", gfortran, "CHDIR", other_form, "INTEGER", "CALL CHDIR(D, STATUS)",
     "STATUS = CHDIR(D)"},
    {"_gfortran_chdir_i8_sub", gfortran, "CHDIR", other_form, "INTEGER", "CALL CHDIR(D, STATUS)",
     "STATUS = CHDIR(D)"},
    {"_gfortran_chmod_func", gfortran, "CHMOD", function, "INTEGER"},
    {"_gfortran_chmod_i4_sub", gfortran, "CHMOD", other_form, "INTEGER", "CALL CHMOD(N, M, STATUS)",
     "STATUS = CHMOD(N, M)"},
    {"_gfortran_chmod_i8_sub", gfortran, "CHMOD", other_form, "INTEGER", "CALL CHMOD(N, M, STATUS)",
     "STATUS = CHMOD(N, M)"},
    {"_gfortran_getcwd", gfortran, "GETCWD", function, "INTEGER"},
    {"_gfortran_getcwd_i4_sub", gfortran, "GETCWD", other_form, "INTEGER", "CALL GETCWD(S, STATUS)",
     "STATUS = GETCWD(S)"},
    {"_gfortran_getcwd_i8_sub", gfortran, "GETCWD", other_form, "INTEGER", "CALL GETCWD(S, STATUS)",
     "STATUS = GETCWD(S)"},
    {"_gfortran_link_i4", gfortran, "LINK", function, "INTEGER"},
    {"_gfortran_link_i8", gfortran, "LINK", function, "INTEGER"},
    {"_gfortran_link_i4_sub", gfortran, "LINK", other_form, "INTEGER", "CALL LINK(A, B, STATUS)",
     "STATUS = LINK(A, B)"},
    {"_gfortran_link_i8_sub", gfortran, "LINK", other_form, "INTEGER", "CALL LINK(A, B, STATUS)",
     "STATUS = LINK(A, B)"},
    {"_gfortran_symlnk_i4", gfortran, "SYMLNK", function, "INTEGER"},
    {"_gfortran_symlnk_i8", gfortran, "SYMLNK", function, "INTEGER"},
    {"_gfortran_symlnk_i4_sub", gfortran, "SYMLNK", other_form, "INTEGER",
     "CALL SYMLNK(A, B, STATUS)", "STATUS = SYMLNK(A, B)"},
    {"_gfortran_symlnk_i8_sub", gfortran, "SYMLNK", other_form, "INTEGER",
     "CALL SYMLNK(A, B, STATUS)", "STATUS = SYMLNK(A, B)"},
    {"_gfortran_rename_i4", gfortran, "RENAME", function, "INTEGER"},
    {"_gfortran_rename_i8", gfortran, "RENAME", function, "INTEGER"},
    {"_gfortran_rename_i4_sub", gfortran, "RENAME", other_form, "INTEGER",
     "CALL RENAME(A, B, STATUS)", "STATUS = RENAME(A, B)"},
    {"_gfortran_rename_i8_sub", gfortran, "RENAME", other_form, "INTEGER",
     "CALL RENAME(A, B, STATUS)", "STATUS = RENAME(A, B)"},
    {"_gfortran_unlink", gfortran, "UNLINK", function, "INTEGER"},
    {"_gfortran_unlink_i4_sub", gfortran, "UNLINK", other_form, "INTEGER", "CALL UNLINK(N, STATUS)",
     "STATUS = UNLINK(N)"},
    {"_gfortran_unlink_i8_sub", gfortran, "UNLINK", other_form, "INTEGER", "CALL UNLINK(N, STATUS)",
     "STATUS = UNLINK(N)"},
    {"_gfortran_stat_i4", gfortran, "STAT", function, "INTEGER"},
    {"_gfortran_stat_i8", gfortran, "STAT", function, "INTEGER", "", "",
     "an INTEGER*8 array belongs with STAT64"},
    {"_gfortran_stat_i4_sub", gfortran, "STAT", other_form, "INTEGER", "CALL STAT(N, A, STATUS)",
     "STATUS = STAT(N, A)"},
    {"_gfortran_stat_i8_sub", gfortran, "STAT", other_form, "INTEGER", "CALL STAT(N, A, STATUS)",
     "STATUS = STAT(N, A)", "an INTEGER*8 array belongs with STAT64"},
    {"_gfortran_lstat_i4", gfortran, "LSTAT", function, "INTEGER"},
    {"_gfortran_lstat_i8", gfortran, "LSTAT", function, "INTEGER", "", "",
     "an INTEGER*8 array belongs with LSTAT64"},
    {"_gfortran_lstat_i4_sub", gfortran, "LSTAT", other_form, "INTEGER", "CALL LSTAT(N, A, STATUS)",
     "STATUS = LSTAT(N, A)"},
    {"_gfortran_lstat_i8_sub", gfortran, "LSTAT", other_form, "INTEGER", "CALL LSTAT(N, A, STATUS)",
     "STATUS = LSTAT(N, A)", "an INTEGER*8 array belongs with LSTAT64"},
    {"_gfortran_fstat_i4", gfortran, "FSTAT", function, "INTEGER"},
    {"_gfortran_fstat_i8", gfortran, "FSTAT", function, "INTEGER", "", "",
     "an INTEGER*8 array belongs with FSTAT64"},
    {"_gfortran_fstat_i4_sub", gfortran, "FSTAT", other_form, "INTEGER", "CALL FSTAT(U, A, STATUS)",
     "STATUS = FSTAT(U, A)"},
    {"_gfortran_fstat_i8_sub", gfortran, "FSTAT", other_form, "INTEGER", "CALL FSTAT(U, A, STATUS)",
     "STATUS = FSTAT(U, A)", "an INTEGER*8 array belongs with FSTAT64"},
    {"_gfortran_getarg_i4", gfortran, "GETARG", subroutine},
    {"_gfortran_getarg_i8", gfortran, "GETARG", subroutine},
    {"_gfortran_iargc", gfortran, "IARGC", function, "INTEGER", "", "", "",
     "COMMAND_ARGUMENT_COUNT"},
    {"_gfortran_getenv", gfortran, "GETENV", subroutine},
    {"_gfortran_getlog", gfortran, "GETLOG", subroutine},
    {"_gfortran_hostnm", gfortran, "HOSTNM", function, "INTEGER"},
    {"_gfortran_hostnm_i4_sub", gfortran, "HOSTNM", other_form, "INTEGER", "CALL HOSTNM(S, STATUS)",
     "STATUS = HOSTNM(S)"},
    {"_gfortran_hostnm_i8_sub", gfortran, "HOSTNM", other_form, "INTEGER", "CALL HOSTNM(S, STATUS)",
     "STATUS = HOSTNM(S)"},
    {"_gfortran_getpid", gfortran, "GETPID", function, "INTEGER"},
    {"_gfortran_getuid", gfortran, "GETUID", function, "INTEGER"},
    {"_gfortran_getgid", gfortran, "GETGID", function, "INTEGER"},
    {"_gfortran_abort", gfortran, "ABORT", subroutine, "", "", "",
     "gfortran's ABORT loses buffered output"},
    {"_gfortran_exit_i4", gfortran, "EXIT", subroutine, "", "", "",
     "give the status: CALL EXIT(0)"},
    {"_gfortran_exit_i8", gfortran, "EXIT", subroutine, "", "", "",
     "give the status: CALL EXIT(0)"},
    {"_gfortran_kill", gfortran, "KILL", function, "INTEGER"},
    {"_gfortran_kill_sub", gfortran, "KILL", other_form, "INTEGER", "CALL KILL(P, N, STATUS)",
     "STATUS = KILL(P, N)"},
    {"_gfortran_sleep_i4_sub", gfortran, "SLEEP", subroutine},
    {"_gfortran_sleep_i8_sub", gfortran, "SLEEP", subroutine},
    {"_gfortran_alarm_sub_i4", gfortran, "ALARM", other_form, "INTEGER", "CALL ALARM(T, H, STATUS)",
     "N = ALARM(T, H)", "H gets the signal number by value"},
    {"_gfortran_alarm_sub_i8", gfortran, "ALARM", other_form, "INTEGER", "CALL ALARM(T, H, STATUS)",
     "N = ALARM(T, H)", "H gets the signal number by value"},
    {"_gfortran_alarm_sub_int_i4", gfortran, "ALARM", other_form, "INTEGER",
     "CALL ALARM(T, FLAG, STATUS)", "N = ALARM(T, H)",
     "the library's ALARM always takes a handler"},
    {"_gfortran_alarm_sub_int_i8", gfortran, "ALARM", other_form, "INTEGER",
     "CALL ALARM(T, FLAG, STATUS)", "N = ALARM(T, H)",
     "the library's ALARM always takes a handler"},
    {"_gfortran_system", gfortran, "SYSTEM", function, "INTEGER", "", "", "", "", false,
     "CALL SYSTEM(C)"},
    {"_gfortran_system_sub", gfortran, "SYSTEM", other_form, "INTEGER", "CALL SYSTEM(C, STATUS)",
     "STATUS = SYSTEM(C)", "", "", false, "CALL SYSTEM(C)"},
    {"_gfortran_signal_func", gfortran, "SIGNAL", other_form, "INTEGER*8", "OLD = SIGNAL(N, H)",
     "OLD = SIGNAL(N, H, -1)", "H then gets the signal number by reference"},
    {"_gfortran_signal_func_int", gfortran, "SIGNAL", other_form, "INTEGER*8",
     "OLD = SIGNAL(N, FLAG)", "OLD = SIGNAL(N, H, FLAG)",
     "H is not called then, but must be given"},
    {"_gfortran_signal_sub", gfortran, "SIGNAL", other_form, "INTEGER*8",
     "CALL SIGNAL(N, H, STATUS)", "OLD = SIGNAL(N, H, -1)",
     "H then gets the signal number by reference"},
    {"_gfortran_signal_sub_int", gfortran, "SIGNAL", other_form, "INTEGER*8",
     "CALL SIGNAL(N, FLAG, STATUS)", "OLD = SIGNAL(N, H, FLAG)",
     "H is not called then, but must be given"},
    {"_gfortran_fgetc", gfortran, "FGETC", function, "INTEGER"},
    {"_gfortran_fgetc_i4_sub", gfortran, "FGETC", other_form, "INTEGER", "CALL FGETC(U, C, STATUS)",
     "STATUS = FGETC(U, C)"},
    {"_gfortran_fgetc_i8_sub", gfortran, "FGETC", other_form, "INTEGER", "CALL FGETC(U, C, STATUS)",
     "STATUS = FGETC(U, C)"},
    {"_gfortran_fputc", gfortran, "FPUTC", function, "INTEGER"},
    {"_gfortran_fputc_i4_sub", gfortran, "FPUTC", other_form, "INTEGER", "CALL FPUTC(U, C, STATUS)",
     "STATUS = FPUTC(U, C)"},
    {"_gfortran_fputc_i8_sub", gfortran, "FPUTC", other_form, "INTEGER", "CALL FPUTC(U, C, STATUS)",
     "STATUS = FPUTC(U, C)"},
    {"_gfortran_flush_i4", gfortran, "FLUSH", subroutine, "", "", "",
     "the library's needs the unit: CALL FLUSH(6), never CALL FLUSH()"},
    {"_gfortran_flush_i8", gfortran, "FLUSH", subroutine, "", "", "",
     "the library's needs the unit: CALL FLUSH(6), never CALL FLUSH()"},
    {"_gfortran_fseek_sub", gfortran, "FSEEK", other_form, "INTEGER", "CALL FSEEK(U, O, W, STATUS)",
     "STATUS = FSEEK(U, O, W)"},
    {"_gfortran_ftell", gfortran, "FTELL", function, "INTEGER", "", "",
     "the library's FTELL is a default INTEGER: FTELLO64 gives INTEGER*8"},
    {"_gfortran_ftell_i1_sub", gfortran, "FTELL", other_form, "INTEGER", "CALL FTELL(U, O)",
     "O = FTELL(U)"},
    {"_gfortran_ftell_i2_sub", gfortran, "FTELL", other_form, "INTEGER", "CALL FTELL(U, O)",
     "O = FTELL(U)"},
    {"_gfortran_ftell_i4_sub", gfortran, "FTELL", other_form, "INTEGER", "CALL FTELL(U, O)",
     "O = FTELL(U)"},
    {"_gfortran_ftell_i8_sub", gfortran, "FTELL", other_form, "INTEGER", "CALL FTELL(U, O)",
     "O = FTELL(U)", "FTELLO64 gives INTEGER*8"},
    {"_gfortran_isatty_l4", gfortran, "ISATTY", function, "LOGICAL"},
    {"_gfortran_isatty_l8", gfortran, "ISATTY", function, "LOGICAL"},
    {"_gfortran_ttynam", gfortran, "TTYNAM", function, "CHARACTER*64"},
    {"_gfortran_ttynam_sub", gfortran, "TTYNAM", other_form, "CHARACTER*64", "CALL TTYNAM(U, S)",
     "S = TTYNAM(U)"},
    {"_gfortran_ierrno_i4", gfortran, "IERRNO", function, "INTEGER"},
    {"_gfortran_ierrno_i8", gfortran, "IERRNO", function, "INTEGER"},
    {"_gfortran_gerror", gfortran, "GERROR", subroutine},
    {"_gfortran_perror_sub", gfortran, "PERROR", subroutine},
    {"_gfortran_time_func", gfortran, "TIME", function, "INTEGER"},
    {"_gfortran_ctime", gfortran, "CTIME", function, "CHARACTER*24"},
    {"_gfortran_ctime_sub", gfortran, "CTIME", other_form, "CHARACTER*24", "CALL CTIME(T, S)",
     "S = CTIME(T)"},
    {"_gfortran_fdate", gfortran, "FDATE", function, "CHARACTER*24", "", "", "", "", false,
     "CALL FDATE(S)"},
    {"_gfortran_fdate_sub", gfortran, "FDATE", subroutine},
    {"_gfortran_idate_i4", gfortran, "IDATE", subroutine},
    {"_gfortran_idate_i8", gfortran, "IDATE", subroutine},
    {"_gfortran_itime_i4", gfortran, "ITIME", subroutine},
    {"_gfortran_itime_i8", gfortran, "ITIME", subroutine},
    {"_gfortran_ltime_i4", gfortran, "LTIME", subroutine},
    {"_gfortran_ltime_i8", gfortran, "LTIME", subroutine},
    {"_gfortran_gmtime_i4", gfortran, "GMTIME", subroutine},
    {"_gfortran_gmtime_i8", gfortran, "GMTIME", subroutine},
    {"_gfortran_dtime", gfortran, "DTIME", function, "REAL"},
    {"_gfortran_dtime_sub", gfortran, "DTIME", other_form, "REAL", "CALL DTIME(T, R)",
     "R = DTIME(T)"},
    {"_gfortran_etime", gfortran, "ETIME", function, "REAL"},
    {"_gfortran_etime_sub", gfortran, "ETIME", other_form, "REAL", "CALL ETIME(T, R)",
     "R = ETIME(T)"},
    {"_gfortran_secnds", gfortran, "SECNDS", function, "REAL"},
    {"_gfortran_irand", gfortran, "IRAND", function, "INTEGER"},
    {"_gfortran_rand", gfortran, "RAND", function, "REAL", "", "",
     "gfortran's RAN is this intrinsic too, and such code belongs with RAND (the library's RAN "
     "steps a seed variable)"},
    {"_gfortran_srand", gfortran, "SRAND", no_routine, "", "", "",
     "the library has no SRAND, and gfortran's seeds gfortran's generator only, never the "
     "library's IRAND, RAND and DRAND: seed those with the first call, I = IRAND(SEED), where "
     "any FLAG but 0 restarts the sequence from that seed (RAND(SEED) and DRAND(SEED) alike)"},

    {"_FortranAAbort", flang, "ABORT", subroutine, "", "", "",
     "flang's ABORT loses buffered output"},
    {"_FortranAExit", flang, "EXIT", subroutine, "", "", "", "give the status: CALL EXIT(0)"},
    {"_FortranAGetCwd", flang, "GETCWD", function, "INTEGER", "", "",
     "CALL GETCWD(S, STATUS) becomes STATUS = GETCWD(S)"},
    {"_FortranAGetEnvVariable", flang, "GETENV", subroutine, "", "", "", "",
     "GET_ENVIRONMENT_VARIABLE"},
    {"_FortranAGetPID", flang, "GETPID", function, "INTEGER"},
    {"_FortranAEtime", flang, "ETIME", function, "REAL", "", "",
     "CALL ETIME(T, R) becomes R = ETIME(T)"},
    {"_FortranARename", flang, "RENAME", function, "INTEGER", "", "",
     "CALL RENAME(A, B, STATUS) becomes STATUS = RENAME(A, B)"},
    {"_FortranASignal", flang, "SIGNAL", other_form, "INTEGER*8", "CALL SIGNAL(N, H, STATUS)",
     "OLD = SIGNAL(N, H, -1)", "", "", true},
    {"_FortranASleep", flang, "SLEEP", subroutine, "", "", "", "", "", true},
    {"_FortranAExecuteCommandLine", flang, "SYSTEM", other_form, "INTEGER",
     "CALL SYSTEM(C, STATUS)", "STATUS = SYSTEM(C)", "", "EXECUTE_COMMAND_LINE", false,
     "CALL SYSTEM(C)"},

    // flang 22 took in more of these names as intrinsics, each form of a
    // name calling one entry. Most of them live in the runtime's member
    // that defines flang's own copies of library routines.
    {"_FortranAExecuteCommandLine", flang, "SYSTEM", function, "INTEGER", "", "",
     "CALL SYSTEM(C, STATUS) becomes STATUS = SYSTEM(C)", "EXECUTE_COMMAND_LINE", false,
     "CALL SYSTEM(C)", 22},
    {"_FortranAHostnm", flang, "HOSTNM", function, "INTEGER", "", "",
     "CALL HOSTNM(S, STATUS) becomes STATUS = HOSTNM(S)"},
    {"_FortranAUnlink", flang, "UNLINK", function, "INTEGER", "", "",
     "CALL UNLINK(N, STATUS) becomes STATUS = UNLINK(N)"},
    {"_FortranAChdir", flang, "CHDIR", function, "INTEGER", "", "",
     "CALL CHDIR(D, STATUS) becomes STATUS = CHDIR(D)", "", true},
    {"_FortranAFseek", flang, "FSEEK", function, "INTEGER", "", "",
     "CALL FSEEK(U, O, W, STATUS) becomes STATUS = FSEEK(U, O, W)", "", true},
    {"_FortranAFtell", flang, "FTELL", function, "INTEGER", "", "",
     "CALL FTELL(U, O) becomes O = FTELL(U); flang's FTELL is INTEGER*8, the library's a default "
     "INTEGER: FTELLO64 gives INTEGER*8",
     "", true},
    {"_FortranAFlush", flang, "FLUSH", subroutine, "", "", "",
     "the library's needs the unit: CALL FLUSH(6), never CALL FLUSH()", "", true},
    {"_FortranAPerror", flang, "PERROR", subroutine, "", "", "", "", "", true},
    {"_FortranAGetUID", flang, "GETUID", function, "INTEGER", "", "", "", "", true},
    {"_FortranAGetGID", flang, "GETGID", function, "INTEGER", "", "", "", "", true},
    {"_FortranAtime", flang, "TIME", function, "INTEGER", "", "",
     "flang's TIME is INTEGER*8, the library's a default INTEGER", "", true},
    {"_FortranASecnds", flang, "SECNDS", function, "REAL", "", "", "", "", true},
    {"_FortranAIrand", flang, "IRAND", function, "INTEGER", "", "", "", "", true},
    {"_FortranARand", flang, "RAND", function, "REAL", "", "", "", "", true},
    // flang's MALLOC and FREE take the same heap as the library's; what
    // they cost is what they link in.
    {"_FortranAMalloc", flang, "MALLOC", function, "INTEGER*8", "", "", "", "", true},
    {"_FortranAFree", flang, "FREE", subroutine, "", "", "", "", "", true},
    // flang's own routines of that member, which the library does not
    // have: DSECNDS, and what flang calls as external procedures.
    {"_FortranADsecnds", flang, "DSECNDS", flang_only, "", "", "", "", "", true},
    {"dsecnds_", flang, "DSECNDS", flang_only, "", "", "", "", "", true},
    {"srand_", flang, "SRAND", flang_only, "", "", "", "", "", true},
    {"mclock_", flang, "MCLOCK", flang_only, "", "", "", "", "", true},
    {"fnum_", flang, "FNUM", flang_only, "", "", "", "", "", true},
};

// The library routines defined in the runtime member of flang's bringing
// entries, as nm -A of each version's static runtime shows.
constexpr std::string_view flang19_definitions[] = {"access_", "fdate_",  "flush_",
                                                    "getarg_", "getlog_", "iargc_"};
// flang 22 adds hostnm_, ierrno_, qsort_ and secnds_ to flang 19's six. The names are spelled as
// symbols, trailing underscore included, because check() compares them with symbol names directly.
constexpr std::string_view flang22_definitions[] = {"access_", "fdate_",  "flush_", "getarg_",
                                                    "getlog_", "hostnm_", "iargc_", "ierrno_",
                                                    "qsort_",  "secnds_"};

constexpr std::string_view routine_names[] = {
#include "library_routines.inc"
};

// Those the library defines strongly; every other one is weak.
constexpr std::string_view strong_routine_names[] = {
#include "strong_routines.inc"
};

std::string_view compiler_name(fortran_compiler compiler) {
  return compiler == gfortran ? "gfortran" : "flang";
}

// The set is built on the first call and kept; its views point into routine_names, which lasts as
// long as the program. The match is exact, so callers pass the symbol's spelling and not the name
// fortran_name() makes of it.
bool is_library_routine(std::string_view name) {
  static const std::set<std::string_view> names(std::begin(routine_names), std::end(routine_names));
  return names.contains(name);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Fortran's name of an external name: getarg_ and __getenv_ are GETARG
// and GETENV.
std::string fortran_name(std::string_view symbol) {
  // Either loop may use the name up: one made of underscores only becomes empty, which the empty()
  // tests guard since back() and front() need a character. Underscores inside a name stay.
  while (!symbol.empty() && symbol.back() == '_') {
    symbol.remove_suffix(1);
  }
  while (!symbol.empty() && symbol.front() == '_') {
    symbol.remove_prefix(1);
  }
  std::string name(symbol);
  for (auto& c : name) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

// The functions of one file, by section and address, to name the caller
// of an address.
class function_table {
 public:
  // Keeps pointers into symbols, so that vector must outlive the table and must not change. keep
  // narrows the functions further: it lets all of them pass for object files and only flang's
  // procedures for a linked file.
  template <class Keep>
  function_table(const std::vector<elf_symbol>& symbols, Keep keep) {
    for (const auto& symbol : symbols) {
      // A symbol of size 0 covers no address and one without a name could not be reported, so
      // neither can serve as a caller.
      if (symbol.type == STT_FUNC && symbol.in_section() && symbol.size > 0 &&
          !symbol.name.empty() && keep(symbol)) {
        functions_.push_back(&symbol);
      }
    }
    // holding() searches by this order, section first and then start address;
    // find_linked_flang_calls also relies on it to scan overlapping procedures without repeating
    // bytes.
    std::sort(functions_.begin(), functions_.end(), [](const elf_symbol* a, const elf_symbol* b) {
      return a->section != b->section ? a->section < b->section : a->value < b->value;
    });
  }

  const std::vector<const elf_symbol*>& all() const { return functions_; }

  // The function of section that holds address, or null.
  const elf_symbol* holding(std::uint32_t section, std::uint64_t address) const {
    // upper_bound gives the first function that starts after address, so a function that holds it
    // lies before that point. With functions at 0x100 and 0x200 in the section and address 0x200,
    // the search stops past the second, which is therefore a candidate.
    auto after = std::upper_bound(
        functions_.begin(), functions_.end(), std::pair(section, address),
        [](const std::pair<std::uint32_t, std::uint64_t>& key, const elf_symbol* f) {
          return key.first != f->section ? key.first < f->section : key.second < f->value;
        });
    // Functions may nest (aliases, local entry points): look back a few,
    // while still in the section.
    for (int looked = 0; looked < 64 && after != functions_.begin(); ++looked) {
      // Moving back from the nearest start tries the inner function first. With an outer one at
      // 0x100 of size 0x80 and an inner one at 0x120 of size 0x10, address 0x150 lies 0x30 past
      // the inner one's start, too far, and 0x50 past the outer one's, which is returned.
      --after;
      const elf_symbol* f = *after;
      if (f->section != section) {
        break;
      }
      // f starts at or before address here, so the unsigned difference cannot wrap, and comparing
      // it with the size avoids adding value and size, which could overflow.
      if (address - f->value < f->size) {
        return f;
      }
    }
    return nullptr;
  }

 private:
  std::vector<const elf_symbol*> functions_;
};

// A name from the file as it may be printed: no control characters.
std::string printable(std::string_view name) {
  // Bytes of 0x80 and up stay, so UTF-8 names come through whole; a newline or an escape becomes
  // '?', which keeps a report on its own line.
  std::string text(name);
  for (auto& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      c = '?';
    }
  }
  return text;
}

// The findings of one file, each call or definition once.
class finding_collector {
 public:
  // brought is what flang's runtime member of a bringing entry defines,
  // for the remedies.
  explicit finding_collector(std::vector<std::string> brought) : brought_(std::move(brought)) {}

  // Records one call. The first call of a symbol fixes its finding and remedy; later ones only add
  // callers, so a symbol seen by relocation and again in the symbol table gives one finding. An
  // empty caller still counts as a call.
  void call(const runtime_entry& entry, std::string_view caller = {}) {
    // Stands before the flang_only return because those routines are no findings themselves, yet
    // definition_remedy must name them as a cause of the definitions. try_emplace keeps the first
    // value for a routine.
    if (entry.brings_definitions) {
      bringers_.try_emplace(std::string(entry.routine), entry.form != flang_only);
    }
    if (entry.form == flang_only) {
      return;
    }
    auto [at, added] = calls_.try_emplace(std::string(entry.symbol));
    if (added) {
      at->second.routine = entry.routine;
      at->second.symbol = entry.symbol;
      at->second.remedy = remedy(entry, brought_);
    }
    if (!caller.empty()) {
      callers_[at->first].emplace(printable(caller));
    }
  }

  // Adds a library routine's name that the program defines. The remedy arrives ready-made, since
  // its wording depends on bringers() and so on the calls having been recorded first.
  void defined(std::string_view symbol, std::string remedy_text) {
    auto [at, added] = definitions_.try_emplace(std::string(symbol));
    if (added) {
      at->second.routine = fortran_name(symbol);
      at->second.symbol = symbol;
      at->second.remedy = std::move(remedy_text);
      at->second.defined = true;
    }
  }

  // The routines called whose entries link flang's own definitions in, by
  // name: true for the library's, false for flang's only.
  const std::map<std::string, bool>& bringers() const { return bringers_; }

  std::vector<finding> findings() const {
    std::vector<finding> all;
    // Both maps are walked in order of symbol and the sort below is stable, so entries of one
    // routine, such as _gfortran_chdir_i4 and _gfortran_chdir_i8, keep symbol order and the output
    // does not vary between runs.
    for (const auto* group : {&calls_, &definitions_}) {
      for (const auto& [symbol, finding] : *group) {
        all.push_back(finding);
        if (const auto callers = callers_.find(symbol); callers != callers_.end()) {
          all.back().callers.assign(callers->second.begin(), callers->second.end());
        }
      }
    }
    std::stable_sort(all.begin(), all.end(), [](const finding& a, const finding& b) {
      return a.defined != b.defined ? !a.defined : a.routine < b.routine;
    });
    return all;
  }

 private:
  std::map<std::string, finding, std::less<>> calls_;
  std::map<std::string, finding, std::less<>> definitions_;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> callers_;
  std::vector<std::string> brought_;
  std::map<std::string, bool> bringers_;
};

// A compiler calls its runtime through strong references; a weak one is
// code that looks the entry up, as the library does for flang's units.
bool calls_entry(const elf_symbol& symbol) { return !symbol.defined() && symbol.bind != STB_WEAK; }

// An object file names each entry it calls in a relocation; the function
// that holds the relocation is the caller.
void find_object_calls(const elf_file& file, int version, finding_collector& found) {
  const auto& symbols = file.symbols();
  // In a relocatable file a symbol's value is its offset within its section, like a relocation's
  // offset, so the two can be compared without any section address.
  const function_table functions(symbols, [](const elf_symbol&) { return true; });
  for (const auto& relocation : file.relocations()) {
    const elf_symbol& target = symbols[relocation.symbol];
    if (!calls_entry(target)) {
      continue;
    }
    const runtime_entry* entry = entry_named(target.name, version);
    if (entry == nullptr) {
      continue;
    }
    // Null, for instance, when the relocation lies in a data section, as for a table of procedure
    // pointers; the call is then recorded without a caller.
    const elf_symbol* caller = functions.holding(relocation.section, relocation.offset);
    found.call(*entry, caller != nullptr ? caller->name : std::string_view());
  }
  // An entry named but never relocated against (a symbol left over) is
  // still a reference.
  for (const auto& symbol : symbols) {
    // Entries already found by relocation come up again here; call() leaves their finding and
    // callers as they were.
    if (calls_entry(symbol) && !symbol.name.empty()) {
      if (const runtime_entry* entry = entry_named(symbol.name, version)) {
        found.call(*entry);
      }
    }
  }
}

// A procedure flang compiled: _QQmain, _QP..., _QM... for the main program,
// internal and module procedures, name_ for an external one; not one of
// flang's runtime (C++, _Fortran..., or a library routine's name, which is
// reported on its own).
bool flang_procedure(std::string_view name) {
  if (starts_with(name, "_Q")) {
    return true;
  }
  // So solve_ passes, while a lone underscore and C++ names beginning with _Z do not. Leaving out
  // library names keeps flang's own copies of those routines from being scanned and listed as
  // callers.
  return name.size() > 1 && name.back() == '_' && !starts_with(name, "_Z") &&
         !starts_with(name, "_Fortran") && !is_library_routine(name);
}

// flang links its runtime into the program, so its calls there are
// direct: call and jmp with a 32-bit displacement on x86-64, found in the
// procedures flang compiled. Returns false where that cannot be done.
bool find_linked_flang_calls(const elf_file& file, int version, bool flang_runtime,
                             finding_collector& found) {
  const auto& symbols = file.symbols();
  // Start address of each flang entry present in the file. A multimap, because two symbols may
  // share one address, and a jump there then counts for both.
  std::multimap<std::uint64_t, const runtime_entry*> targets;
  for (const auto& symbol : symbols) {
    if (symbol.type == STT_FUNC && symbol.in_section()) {
      const runtime_entry* entry = entry_named(symbol.name, version);
      // flang's own name_ routines are the runtime's only where it is
      // linked in; elsewhere such a name is the program's.
      if (entry != nullptr && entry->compiler == flang &&
          (flang_runtime || entry->form != flang_only)) {
        targets.emplace(symbol.value, entry);
      }
    }
  }
  // With no flang entry linked in there is nothing to look for on any machine type. This must come
  // before the machine test, which would otherwise have such a file reported as unchecked.
  if (targets.empty()) {
    return true;
  }
  if (file.machine() != EM_X86_64) {
    return false;
  }
  const auto& sections = file.sections();
  const function_table procedures(symbols, [&](const elf_symbol& symbol) {
    return flang_procedure(symbol.name) && symbol.section < sections.size() &&
           (sections[symbol.section].flags & SHF_EXECINSTR) != 0;
  });
  // Each byte once, however the procedures overlap.
  std::uint32_t section_done = 0;
  // Offset within section_done up to which the bytes have been scanned. One section is enough to
  // remember because the procedures come sorted by section and then address.
  std::uint64_t done_until = 0;
  bool any_done = false;
  for (const elf_symbol* procedure : procedures.all()) {
    const elf_section& section = sections[procedure->section];
    const auto code = file.contents(section);
    // The tests run in this order so that no subtraction wraps. For a section at 0x1000 with 0x100
    // bytes and a procedure at 0x10f0 of size 0x20, the offset 0xf0 is in range but only 0x10
    // bytes remain, so it throws; the code[] accesses below rest on this.
    if (procedure->value < section.addr || procedure->value - section.addr > code.size() ||
        procedure->size > code.size() - (procedure->value - section.addr)) {
      throw elf_error("function " + std::string(procedure->name) + " lies outside its section");
    }
    std::uint64_t from = procedure->value - section.addr;
    const std::uint64_t to = from + procedure->size;
    // Procedures at offsets 0x10 to 0x50 and 0x30 to 0x70 are scanned as 0x10 to 0x50 and 0x50 to
    // 0x70. One nested wholly in the first, 0x20 to 0x30, gets from 0x50 and to 0x30, so the loop
    // below does not run, and max keeps done_until at 0x50.
    if (any_done && section_done == procedure->section) {
      from = std::max(from, done_until);
      done_until = std::max(done_until, to);
    } else {
      done_until = to;
    }
    any_done = true;
    section_done = procedure->section;
    // Each byte is tried as an opcode without decoding the instructions around it; what qualifies
    // it is a target exactly at an entry's start. The instruction takes five bytes, opcode and
    // displacement, hence at + 5 <= to.
    for (std::uint64_t at = from; at + 5 <= to; ++at) {
      if (code[at] != 0xe8 && code[at] != 0xe9) {
        continue;
      }
      // Built byte by byte, lowest first, so the result does not depend on the host's byte order.
      // The bytes are widened to 32 bits unsigned before the shifts, as a promoted int could not
      // hold a top byte of 0x80 or more.
      const std::uint32_t raw = static_cast<std::uint32_t>(code[at + 1]) |
                                static_cast<std::uint32_t>(code[at + 2]) << 8 |
                                static_cast<std::uint32_t>(code[at + 3]) << 16 |
                                static_cast<std::uint32_t>(code[at + 4]) << 24;
      // The displacement is signed: raw 0xfffffff0 becomes -16, and widening to 64 bits keeps it
      // so.
      const auto displacement = static_cast<std::int64_t>(static_cast<std::int32_t>(raw));
      // The displacement counts from the end of the five-byte instruction. With the section at
      // 0x1000, at 0x20 and displacement -16, the target is 0x1025 - 0x10 = 0x1015; unsigned
      // 64-bit arithmetic wraps, so adding the converted negative value subtracts.
      const std::uint64_t target = section.addr + at + 5 + static_cast<std::uint64_t>(displacement);
      const auto [first, last] = targets.equal_range(target);
      for (auto hit = first; hit != last; ++hit) {
        // Procedures may overlap, so the caller is looked up by the call's own address, where the
        // nearest start wins. The procedure being scanned stands in when the lookup gives none.
        const elf_symbol* caller = procedures.holding(procedure->section, section.addr + at);
        found.call(*hit->second, caller != nullptr ? caller->name : procedure->name);
      }
    }
  }
  return true;
}

// last_separator goes between the last two items only: three items with " and " give "A, B and C",
// two give "A and B", one stands alone and an empty list gives an empty text.
std::string join(const std::vector<std::string>& items, std::string_view last_separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      text += i + 1 == items.size() ? last_separator : std::string_view(", ");
    }
    text += items[i];
  }
  return text;
}

// The remedy for a library routine's name that the program defines;
// flangs_own when the definition is one of flang's runtime linked in.
std::string definition_remedy(std::string_view symbol, const std::map<std::string, bool>& bringers,
                              bool flangs_own) {
  const std::string routine = fortran_name(symbol);
  std::vector<std::string> all;
  std::vector<std::string> ours;
  std::vector<std::string> theirs;
  // An EXTERNAL declaration can redirect the calls in ours, because the library has those
  // routines, but not the ones in theirs. The map yields the names in alphabetical order.
  for (const auto& [name, library_has] : bringers) {
    all.push_back(name);
    (library_has ? ours : theirs).push_back(name);
  }
  if (flangs_own && !all.empty()) {
    // With SLEEP, which the library has, and DSECNDS, which it has not, the text names "DSECNDS
    // and SLEEP" as the cause, then advises EXTERNAL for SLEEP and leaving DSECNDS out.
    std::string text = "flang's " + join(all, " and ") + " linked flang's own " +
                       std::string(symbol) + " into the program, which replaces the library's " +
                       routine + ": ";
    if (!ours.empty()) {
      text += "declare " + join(ours, " and ") + " EXTERNAL, or use qel";
    }
    if (!theirs.empty()) {
      // Declared EXTERNAL, these still reach flang's definitions in the
      // same member.
      text += ours.empty() ? "" : "; ";
      text += "the library has no " + join(theirs, " or ") + ", and flang's " +
              (theirs.size() == 1 ? "comes" : "come") + " only with these definitions: leave " +
              (theirs.size() == 1 ? "it" : "them") + " out";
    }
    return text;
  }
  // Reached when no bringing call was recorded, so the cause cannot be named and the advice covers
  // the library routines as a whole.
  if (flangs_own) {
    return "flang's runtime linked into the program defines it, in place of the library's " +
           routine +
           ": one of flang's own intrinsics brought it in; declare EXTERNAL the library routines "
           "the "
           "program calls, or use qel";
  }
  return "the program's own " + routine +
         " replaces the library's: rename it, or leave it out to call the library's";
}

}  // namespace

std::span<const runtime_entry> runtime_entries() { return entries; }

std::span<const std::string_view> library_routines() { return routine_names; }

// Finds the table entry for a symbol and a flang version, or null when the symbol has no entry.
// The version matters only for a symbol with several entries, such as _FortranAExecuteCommandLine,
// whose entry marked 22 treats SYSTEM as a function.
const runtime_entry* entry_named(std::string_view symbol, int flang_version) {
  // Built on the first call from the static table, whose elements the pointers address, so a
  // returned entry stays valid for the whole run. A multimap, because a plain map would drop the
  // second entry of a repeated symbol.
  static const auto index = [] {
    std::unordered_multimap<std::string_view, const runtime_entry*> map;
    for (const auto& entry : entries) {
      map.emplace(entry.symbol, &entry);
    }
    return map;
  }();
  // The latest entry for the version; else the earliest, as a call that
  // only a later version makes is still that version's.
  const runtime_entry* fitting = nullptr;
  const runtime_entry* earliest = nullptr;
  const auto [first, last] = index.equal_range(symbol);
  for (auto at = first; at != last; ++at) {
    const runtime_entry* entry = at->second;
    // Of the entries that do not lie beyond the version the highest wins, whatever order
    // equal_range yields them in. For version 19 the entry marked 22 fails the first test; for
    // version 23 it passes and is preferred to a lower one.
    if (entry->flang_from <= flang_version &&
        (fitting == nullptr || entry->flang_from > fitting->flang_from)) {
      fitting = entry;
    }
    // Keeps a fallback, so a symbol found in the table does not return null even for a file whose
    // version lies below each of its entries.
    if (earliest == nullptr || entry->flang_from < earliest->flang_from) {
      earliest = entry;
    }
  }
  return fitting != nullptr ? fitting : earliest;
}

// The list changes at 22 only: version 21 gets flang 19's names, 23 gets flang 22's.
std::span<const std::string_view> flang_definitions(int flang_version) {
  if (flang_version >= 22) {
    return flang22_definitions;
  }
  return flang19_definitions;
}

// Returns the highest flang major version that the file's .comment sections name, raised to at
// least 22 by either of two entries that mark such a runtime. The highest is taken since a program
// may join objects of several versions. A file with no trace of flang gets 19 as well.
int flang_version(const elf_file& file) {
  int version = 0;
  constexpr std::string_view mark = "flang version ";
  for (const auto& section : file.sections()) {
    if (section.name != ".comment" || section.type == SHT_NOBITS) {
      continue;
    }
    const auto bytes = file.contents(section);
    // The view has an explicit length, so the zero bytes that separate strings in .comment do not
    // end the search.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (auto at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
      int major = 0;
      // Reads digits up to the first other character: "flang version 19.1.0" gives 19. The limit
      // on major keeps the result below 10000, so the int cannot overflow; no digit at all gives
      // 0, which leaves the maximum as it was.
      for (auto digit = at + mark.size(); digit < text.size() && major < 1000 &&
                                          std::isdigit(static_cast<unsigned char>(text[digit]));
           ++digit) {
        major = major * 10 + (text[digit] - '0');
      }
      version = std::max(version, major);
    }
  }
  // A program linked by flang 22 from objects that carry no .comment: its
  // runtime has entries flang 19's has not.
  for (const auto* table : {&file.symbols(), &file.dynamic_symbols()}) {
    for (const auto& symbol : *table) {
      // Only a definition counts: an undefined reference says what the file calls, not which
      // runtime is linked in.
      if (symbol.in_section() &&
          (symbol.name == "_FortranAChdir" || symbol.name == "_FortranAHostnm")) {
        version = std::max(version, 22);
      }
    }
  }
  return version == 0 ? 19 : version;
}

std::string remedy(const runtime_entry& entry, std::span<const std::string> brought) {
  const std::string routine(entry.routine);
  const std::string type(entry.type);
  const std::string compiler(compiler_name(entry.compiler));
  // Ends the text of the forms that ask for a declaration; an entry with with_module also names
  // the call to write with the module, as for SYSTEM: "; with use qel, `CALL SYSTEM(C)`".
  const std::string module = entry.with_module.empty()
                                 ? std::string(", or use qel")
                                 : "; with use qel, `" + std::string(entry.with_module) + "`";
  std::string text;
  const std::string their_form(entry.their_form);
  const std::string declared = "`" + type + ", EXTERNAL :: " + routine + "`";
  switch (entry.form) {
    case function:
      // The call is the same whether a type statement alone or nothing
      // declares the name.
      text = "`" + type + " " + routine + "` alone, or no declaration of " + routine + ", keeps " +
             compiler + "'s intrinsic (qel-check cannot tell which): declare it " + declared +
             " (or EXTERNAL " + routine + ")" + module;
      break;
    case subroutine:
      text = "undeclared, CALL " + routine + " is " + compiler + "'s intrinsic: declare EXTERNAL " +
             routine + module;
      break;
    case other_form:
      // Cuts out ", STATUS" and keeps the parenthesis: in "CALL GETCWD(S, STATUS)" the match
      // starts at 13, and 13 + 8 = 21 is the closing parenthesis, which gives "CALL GETCWD(S)".
      if (const auto optional = their_form.find(", STATUS)");
          their_form.starts_with("CALL ") && optional != std::string::npos) {
        // One entry serves the call with and without the optional STATUS.
        const std::string without =
            their_form.substr(0, optional) + their_form.substr(optional + 8);
        text = "an undeclared `" + without + "` or `" + their_form + "` (one entry of " + compiler +
               "'s serves both, so qel-check cannot tell which): ";
        // Equal for SYSTEM, where declaring EXTERNAL is enough for the plain call and only the
        // STATUS form has to be rewritten; for KILL with_module is empty, so both forms are to be
        // rewritten.
        if (entry.with_module == without) {
          text += "for the first declare EXTERNAL " + routine + "; the second is " + compiler +
                  "'s form, which the library does not have: write `";
        } else {
          text += "the library has neither form: write `";
        }
        text += std::string(entry.our_form) + "` with " + declared + module;
      } else if (!their_form.starts_with("CALL ")) {
        text = "`" + their_form + "`, with `" + type + " " + routine + "` alone or no declaration" +
               " (qel-check cannot tell which), is " + compiler +
               "'s form, which the library does not have: write `" + std::string(entry.our_form) +
               "` with " + declared + module;
      } else {
        // Calls without an optional STATUS come here, for example "CALL FTELL(U, O)", whose second
        // argument becomes the function's result in "O = FTELL(U)".
        text = "`" + their_form + "` is " + compiler +
               "'s form, which the library does not have: write `" + std::string(entry.our_form) +
               "` with " + declared + module;
      }
      break;
    // No declaration would help these, so text stays empty and the note below opens the remedy, as
    // for gfortran's SRAND.
    case no_routine:
    case flang_only:
      break;
  }
  if (!entry.note.empty()) {
    text += text.empty() ? "" : "; ";
    text += entry.note;
  }
  if (entry.brings_definitions && !brought.empty()) {
    text += text.empty() ? "" : "; ";
    text += "flang's " + routine + " also links flang's own " +
            join(std::vector<std::string>(brought.begin(), brought.end()), " and ") +
            " into the program, in place of the library's";
  }
  // Such an entry serves a standard intrinsic as well, so the call may be the intended one; the
  // text gives the name that accepts it. For _gfortran_iargc it says COMMAND_ARGUMENT_COUNT calls
  // it too and offers --allow IARGC.
  if (!entry.also_from.empty()) {
    text += "; " + std::string(entry.also_from) + " calls it too (--allow " + routine +
            " when that is the call)";
  }
  return text;
}

// Puts one finding on one line. A call with no known caller leaves the "(from ...)" part out, as
// happens for references to a shared runtime.
std::string format(std::string_view file, const finding& reported) {
  std::string line(file);
  line += ": " + reported.routine;
  if (reported.defined) {
    line += " is defined in the program (" + reported.symbol + ")";
  } else {
    line += " calls " + reported.symbol;
    if (!reported.callers.empty()) {
      line += " (from " + join(reported.callers, ", ") + ")";
    }
  }
  line += ": " + reported.remedy;
  return line;
}

// The order matters: version, then definitions, then calls, then the remedies for the definitions.
// Findings, unchecked parts and notes stay apart in the report, so the user of it can tell an
// incomplete check from one that found nothing.
report check(const elf_file& file) {
  report result;
  const int version = flang_version(file);

  // The library routines a program defines itself, and of them those that
  // flang's runtime brings: the notes of its bringing entries name those
  // the program does define, where it defines any.
  // A program linked with libqel.a holds the library's routines, weak
  // (most, each beside its strong twin __name_) or strong (a few): those
  // are the library's. A strong definition of a weak one is another's (a
  // compiler's runtime, the program's own), which took its place silently.
  std::set<std::string_view> defined_routines;
  // Becomes true once one weak library name or one __name_ twin turns up; that may be the last
  // symbol of the last table, so strong definitions are only gathered in the scan and judged after
  // it.
  bool library_linked_in = false;
  // Shared libraries and object files skip this; defined_routines then stays empty, and so do the
  // findings about definitions.
  if (file.is_program()) {
    static const std::set<std::string_view> strong(std::begin(strong_routine_names),
                                                   std::end(strong_routine_names));
    std::set<std::string_view> strongly_defined;
    for (const auto* table : {&file.symbols(), &file.dynamic_symbols()}) {
      for (const auto& symbol : *table) {
        // Local symbols take no part in linking between files, so one that happens to bear a
        // library name replaces nothing. Symbols without a type pass too, as assembly code may
        // leave the type out.
        if ((symbol.type != STT_FUNC && symbol.type != STT_NOTYPE) || !symbol.in_section() ||
            (symbol.bind != STB_GLOBAL && symbol.bind != STB_WEAK)) {
          continue;
        }
        if (symbol.name.size() > 2 && starts_with(symbol.name, "__") &&
            is_library_routine(symbol.name.substr(2))) {
          library_linked_in = true;
        } else if (is_library_routine(symbol.name)) {
          if (symbol.bind == STB_WEAK) {
            library_linked_in = true;
          } else {
            strongly_defined.insert(symbol.name);
          }
        }
      }
    }
    for (const auto name : strongly_defined) {
      // With the library linked in, a strong definition of a name on the strong list is taken for
      // the library's own; without it the list plays no part.
      if (!library_linked_in || !strong.contains(name)) {
        defined_routines.insert(name);
      }
    }
  }
  const auto flangs = flang_definitions(version);
  std::vector<std::string> brought;
  for (const auto name : flangs) {
    if (defined_routines.contains(name)) {
      brought.push_back(fortran_name(name));
    }
  }
  // Also the case for object files and shared libraries, whose definitions were not gathered: the
  // full list then tells what a bringing entry can link into a program.
  if (brought.empty()) {
    for (const auto name : flangs) {
      brought.push_back(fortran_name(name));
    }
  }
  // Made before any scan, as call() words each remedy at once from the names handed over here.
  finding_collector found(std::move(brought));

  // An object file needs no more: its calls into a runtime are still undefined symbols, and the
  // messages about linked-in or stripped runtimes concern linked files.
  if (file.type() == ET_REL) {
    find_object_calls(file, version, found);
    result.findings = found.findings();
    return result;
  }

  // A linked file: the entries it leaves to a shared runtime, and those of
  // a runtime linked into it.
  bool gfortran_linked_in = false;
  bool flang_runtime = false;
  for (const auto* table : {&file.symbols(), &file.dynamic_symbols()}) {
    for (const auto& symbol : *table) {
      if (symbol.name.empty()) {
        continue;
      }
      // Asks for a definition, not a reference: a program that uses a shared flang runtime has
      // these names undefined and leaves flang_runtime false.
      if (starts_with(symbol.name, "_FortranA") && symbol.in_section()) {
        flang_runtime = true;
      }
      const runtime_entry* entry = entry_named(symbol.name, version);
      if (entry == nullptr) {
        continue;
      }
      // flang's own name_ routines bring nothing in from a shared library.
      if (calls_entry(symbol) && entry->form != flang_only) {
        // No caller is passed, since a symbol table tells that an entry is used but not by which
        // function.
        found.call(*entry);
      } else if (entry->compiler == gfortran && symbol.in_section()) {
        gfortran_linked_in = true;
      }
    }
  }
  // Calls into a linked-in gfortran runtime are not searched for, so the file is reported as
  // unchecked rather than as having none.
  if (gfortran_linked_in) {
    result.unchecked.emplace_back(
        "gfortran's runtime is linked into it (-static or -static-libgfortran), so its calls "
        "cannot be seen: check the object files");
  }
  // Needs flang_runtime complete from both tables, and must itself run before the definitions are
  // worded, since the calls it finds fill bringers().
  if (!find_linked_flang_calls(file, version, flang_runtime, found)) {
    result.unchecked.emplace_back(
        "flang's runtime is linked into it, and its calls cannot be seen on this machine type: "
        "check the "
        "object files");
  }
  // find_linked_flang_calls reads .symtab only, so in a stripped file it sees no entry and returns
  // true; this test reports the gap. flang_runtime was then set from .dynsym.
  if (file.symbols().empty() && flang_runtime) {
    result.unchecked.emplace_back(
        "flang's runtime is linked into it, and with no symbol table (stripped) its calls cannot "
        "be seen: check "
        "the object files");
  } else if (file.symbols().empty()) {
    // A note, not an unchecked part: nothing in the tables shows that flang's runtime is linked
    // in, so this is information only.
    result.notes.emplace_back(
        "no symbol table (stripped): only the calls left to a shared runtime were checked, not "
        "those into a "
        "runtime linked in (flang's)");
  }

  // With flang 19's runtime linked in, access_ is on that version's list and counts as flang's,
  // while hostnm_ is not and counts as the program's own; with flang 22's both count as flang's.
  for (const auto name : defined_routines) {
    // A routine of the library's that flang's runtime does not define is
    // the program's own, flang program or not.
    const bool flangs_own =
        flang_runtime && std::find(flangs.begin(), flangs.end(), name) != flangs.end();
    std::string remedy_text = definition_remedy(name, found.bringers(), flangs_own);
    if (library_linked_in) {
      remedy_text += "; the program is linked with libqel.a, whose weak " + std::string(name) +
                     " this strong definition replaced without a word from the linker";
    }
    found.defined(name, std::move(remedy_text));
  }
  result.findings = found.findings();
  return result;
}

}  // namespace qel_check

// The calls of a program that reach a Fortran compiler's own runtime for a
// name the library provides, found in its ELF file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "elf_file.h"

namespace qel_check {

enum class fortran_compiler { gfortran, flang };

// How the call to the compiler's runtime came about, which says what the
// source must change.
enum class call_form {
  function,    // a function kept by a type statement alone, or undeclared
  subroutine,  // an undeclared CALL
  other_form,  // a form of the compiler's that the library does not have
  no_routine,  // a routine the library does not have at all
  flang_only,  // flang's own routine, not the library's: only what it links in
               // with it is reported
};

struct runtime_entry {
  std::string_view symbol;  // the runtime's entry point
  fortran_compiler compiler;
  std::string_view routine;  // the library's routine, as Fortran names it
  call_form form;
  std::string_view type = {};         // the type a declaration of the function gives
  std::string_view their_form = {};   // other_form: the compiler's form
  std::string_view our_form = {};     // other_form: the library's
  std::string_view note = {};         // said after the remedy
  std::string_view also_from = {};    // a standard intrinsic that calls the same entry
  bool brings_definitions = false;    // links flang's own copies of library routines in
  std::string_view with_module = {};  // the call as the module qel declares it, when
                                      // that is not the form the remedy writes
  int flang_from = 0;                 // the first flang version this entry is
                                      // right for, when the entry's call changed
};

// Every entry point known to stand for a library routine.
std::span<const runtime_entry> runtime_entries();

// The entry named symbol, as the flang of that major version calls it
// (gfortran's entries and most of flang's are one for all versions), or
// null.
const runtime_entry* entry_named(std::string_view symbol, int flang_version);

// The library routines (external names) whose own definitions the flang of
// that version links into a program with the runtime member that its
// bringing entries (brings_definitions) call.
std::span<const std::string_view> flang_definitions(int flang_version);

// The flang major version that built file, as its .comment says (flang 22
// writes one, flang 19 none) or its symbols show; 19 when nothing tells.
int flang_version(const elf_file& file);

// The library's external names (getarg_, ...), as its export map has them.
std::span<const std::string_view> library_routines();

struct finding {
  std::string routine;               // Fortran's name of the library routine
  std::string symbol;                // the runtime's entry, or the defined name
  std::vector<std::string> callers;  // functions that call it, where known
  std::string remedy;
  bool defined = false;  // the program defines the routine itself
};

struct report {
  std::vector<finding> findings;
  // What could not be checked: the findings are then not all there are.
  std::vector<std::string> unchecked;
  // Said for information only.
  std::vector<std::string> notes;
};

// What the program, shared object or object file calls and defines.
report check(const elf_file& file);

// What the source must change for a call of entry. brought names (as
// Fortran does) the library routines that flang's runtime member of a
// bringing entry defines, for its note.
std::string remedy(const runtime_entry& entry, std::span<const std::string> brought);

// One line of the report, without its newline.
std::string format(std::string_view file, const finding& reported);

}  // namespace qel_check

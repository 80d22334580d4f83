// qel-check's ELF reader on files it builds itself, 32- and 64-bit in both
// byte orders, and on broken ones: every fault must be an elf_error, never a
// read outside the file (the sanitizer builds run this too).
#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elf_file.h"
#include "runtime_calls.h"

namespace {

using qel_check::elf_error;
using qel_check::elf_file;
using Bytes = std::vector<unsigned char>;

// A bare name such as {"getarg_"} gets section SHN_UNDEF and type STT_NOTYPE, so it stands for an
// undefined reference; a definition must give its section as well.
struct Symbol {
  std::string name;
  std::uint64_t value = 0;
  std::uint64_t size = 0;
  std::uint16_t section = SHN_UNDEF;
  unsigned char type = STT_NOTYPE;
};

// What a built file holds, with the faults a case puts into it.
struct Blueprint {
  // The defaults describe a sound 64-bit little-endian object. A test changes only the fields its
  // case is about, and build() works out the rest.
  bool is64 = true;
  bool big = false;
  bool rela = true;
  std::uint16_t type = ET_REL;
  std::uint16_t machine = EM_X86_64;
  Bytes text = Bytes(16, 0x90);
  // A main program calling gfortran's IARGC at offset 4 of .text.
  std::vector<Symbol> symbols = {{"MAIN__", 0, 16, 1, STT_FUNC}, {"_gfortran_iargc"}, {"getarg_"}};
  // Pairs of offset in .text and symbol index. The null symbol counts as 0, so MAIN__ is 1 and
  // index 2 is _gfortran_iargc, one more than its place in symbols.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> relocations = {{4, 2}};

  // Overrides of ELF header fields. An empty one leaves the value build() computes; a set one goes
  // into the header as it is, while the data stays where it was.
  std::optional<std::uint64_t> shoff;
  std::optional<std::uint16_t> shentsize, shnum, shstrndx;
  struct Section {
    std::optional<std::uint64_t> offset, size, entsize;
    std::optional<std::uint32_t> link, info;
  };
  // The index is the section's number in the built file and must keep the order of placed in
  // build().
  Section section[6];  // null, .text, .symtab, .strtab, .shstrtab, .rel(a).text
  std::optional<std::uint32_t> first_name;  // st_name of symbol 1
  // Drops the last NUL of .strtab, so the last symbol's name runs up to the end of the table.
  bool unterminated_names = false;
};

class Writer {
 public:
  Writer(bool is64, bool big) : is64_(is64), big_(big) {}
  // Appends the low width bytes of value in the file's byte order and drops the higher ones. For
  // 0x1234 in 2 bytes, big-endian shifts by 8, then 0 and gives 12 34; little-endian gives 34 12.
  void put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (big_ ? width - 1 - i : i);
      bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
  }
  void word(std::uint64_t value) { put(value, is64_ ? 8 : 4); }  // address-sized
  Bytes bytes;

 private:
  bool is64_;
  bool big_;
};

Bytes build(const Blueprint& plan) {
  const int word = plan.is64 ? 8 : 4;
  std::string names;
  std::vector<std::uint32_t> name_at;
  for (const auto& symbol : plan.symbols) {
    name_at.push_back(static_cast<std::uint32_t>(names.size() + 1));
    names += '\0' + symbol.name;
  }
  names += '\0';
  if (plan.unterminated_names) {
    names.pop_back();
  }
  const std::string section_names = std::string("\0.text\0.symtab\0.strtab\0.shstrtab\0", 33) +
                                    (plan.rela ? ".rela.text" : ".rel.text") + '\0';

  Writer symtab(plan.is64, plan.big);
  symtab.bytes.resize(plan.is64 ? 24 : 16);  // the null symbol
  for (std::size_t i = 0; i < plan.symbols.size(); ++i) {
    const auto& s = plan.symbols[i];
    const std::uint32_t name = i == 0 && plan.first_name ? *plan.first_name : name_at[i];
    const auto info = static_cast<unsigned char>(STB_GLOBAL << 4 | s.type);
    if (plan.is64) {
      symtab.put(name, 4);
      symtab.put(info, 1);
      symtab.put(0, 1);
      symtab.put(s.section, 2);
      symtab.put(s.value, 8);
      symtab.put(s.size, 8);
    } else {
      symtab.put(name, 4);
      symtab.put(s.value, 4);
      symtab.put(s.size, 4);
      symtab.put(info, 1);
      symtab.put(0, 1);
      symtab.put(s.section, 2);
    }
  }
  Writer relocs(plan.is64, plan.big);
  for (const auto& [offset, symbol] : plan.relocations) {
    relocs.word(offset);
    relocs.word(plan.is64 ? std::uint64_t{symbol} << 32 | R_X86_64_PLT32
                          : std::uint64_t{symbol} << 8 | 1);
    if (plan.rela) {
      relocs.word(static_cast<std::uint64_t>(-4));
    }
  }

  const std::uint64_t header_size = plan.is64 ? 64 : 52;
  const std::uint64_t shdr_size = plan.is64 ? 64 : 40;
  struct Placed {
    std::uint32_t name, type;
    std::uint64_t flags, offset, size;
    std::uint32_t link, info;
    std::uint64_t entsize;
  };
  const std::uint64_t text_at = header_size;
  const std::uint64_t symtab_at = text_at + plan.text.size();
  const std::uint64_t strtab_at = symtab_at + symtab.bytes.size();
  const std::uint64_t shstrtab_at = strtab_at + names.size();
  const std::uint64_t relocs_at = shstrtab_at + section_names.size();
  const std::uint64_t headers_at = relocs_at + relocs.bytes.size();
  const std::uint64_t rel_entry = plan.is64 ? (plan.rela ? 24 : 16) : (plan.rela ? 12 : 8);
  Placed placed[6] = {
      {0, SHT_NULL, 0, 0, 0, 0, 0, 0},
      {1, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, text_at, plan.text.size(), 0, 0, 0},
      {7, SHT_SYMTAB, 0, symtab_at, symtab.bytes.size(), 3, 1, plan.is64 ? 24u : 16u},
      {15, SHT_STRTAB, 0, strtab_at, names.size(), 0, 0, 0},
      {23, SHT_STRTAB, 0, shstrtab_at, section_names.size(), 0, 0, 0},
      {33, static_cast<std::uint32_t>(plan.rela ? SHT_RELA : SHT_REL), 0, relocs_at,
       relocs.bytes.size(), 2, 1, rel_entry},
  };
  for (int i = 0; i < 6; ++i) {
    const auto& tweak = plan.section[i];
    auto& p = placed[i];
    p.offset = tweak.offset.value_or(p.offset);
    p.size = tweak.size.value_or(p.size);
    p.entsize = tweak.entsize.value_or(p.entsize);
    p.link = tweak.link.value_or(p.link);
    p.info = tweak.info.value_or(p.info);
  }

  Writer out(plan.is64, plan.big);
  out.bytes = {ELFMAG0,
               ELFMAG1,
               ELFMAG2,
               ELFMAG3,
               static_cast<unsigned char>(plan.is64 ? ELFCLASS64 : ELFCLASS32),
               static_cast<unsigned char>(plan.big ? ELFDATA2MSB : ELFDATA2LSB),
               EV_CURRENT};
  out.bytes.resize(EI_NIDENT);
  out.put(plan.type, 2);
  out.put(plan.machine, 2);
  out.put(EV_CURRENT, 4);
  out.word(0);  // entry
  out.word(0);  // program headers
  out.word(plan.shoff.value_or(headers_at));
  out.put(0, 4);
  out.put(header_size, 2);
  out.put(0, 2);
  out.put(0, 2);
  out.put(plan.shentsize.value_or(static_cast<std::uint16_t>(shdr_size)), 2);
  out.put(plan.shnum.value_or(6), 2);
  out.put(plan.shstrndx.value_or(4), 2);
  out.bytes.insert(out.bytes.end(), plan.text.begin(), plan.text.end());
  out.bytes.insert(out.bytes.end(), symtab.bytes.begin(), symtab.bytes.end());
  out.bytes.insert(out.bytes.end(), names.begin(), names.end());
  out.bytes.insert(out.bytes.end(), section_names.begin(), section_names.end());
  out.bytes.insert(out.bytes.end(), relocs.bytes.begin(), relocs.bytes.end());
  for (const auto& p : placed) {
    out.put(p.name, 4);
    out.put(p.type, 4);
    out.word(p.flags);
    out.word(0);  // address: 0 in a relocatable file, and .text's base here
    out.word(p.offset);
    out.word(p.size);
    out.put(p.link, 4);
    out.put(p.info, 4);
    out.word(word);
    out.word(p.entsize);
  }
  return out.bytes;
}

// The report for BYTES, or the elf_error it raised.
std::vector<qel_check::finding> findings(const Bytes& bytes) {
  const elf_file file(bytes);
  return qel_check::check(file).findings;
}

// A file must be read whole, or refused with an elf_error: nothing else.
void read_or_refuse(const Bytes& bytes) {
  try {
    findings(bytes);
  } catch (const elf_error&) {
  }
}

struct Layout {
  const char* name;
  bool is64, big, rela;
};

constexpr Layout layouts[] = {
    {"64-bit little-endian, RELA", true, false, true},
    {"64-bit big-endian, REL", true, true, false},
    {"32-bit big-endian, RELA (PowerPC)", false, true, true},
    {"32-bit little-endian, REL (i386)", false, false, false},
};

// Only class, byte order and relocation form vary; machine, code and symbols keep their defaults,
// so one expected result fits the four layouts.
Blueprint blueprint_for(const Layout& layout) {
  Blueprint plan;
  plan.is64 = layout.is64;
  plan.big = layout.big;
  plan.rela = layout.rela;
  return plan;
}

// The relocation at 4 lies within MAIN__, which covers 0 to 16, and that makes it the caller.
// getarg_ is undefined and no relocation names it, so there is one finding.
TEST(ElfReading, FindsTheCallAndItsCallerInEveryLayout) {
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const auto found = findings(build(blueprint_for(layout)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].routine, "IARGC");
    EXPECT_EQ(found[0].symbol, "_gfortran_iargc");
    EXPECT_EQ(found[0].callers, std::vector<std::string>{"MAIN__"});
  }
}

// In a linked flang program on x86-64 the call is a direct one: E8 rel32
// at 8 reaches _FortranAExit at 0.
Blueprint linked_flang_program() {
  Blueprint plan;
  plan.type = ET_EXEC;
  plan.text = {0xc3, 0, 0, 0, 0, 0, 0, 0, 0xe8, 0xf3, 0xff, 0xff, 0xff, 0xc3, 0, 0};
  plan.symbols = {{"_FortranAExit", 0, 8, 1, STT_FUNC},
                  {"_QQmain", 8, 8, 1, STT_FUNC},
                  {"getarg_", 0, 0, 1, STT_FUNC}};
  plan.relocations.clear();
  return plan;
}

TEST(ElfReading, FindsDirectCallsAndDefinitionsInALinkedFlangProgram) {
  const auto found = findings(build(linked_flang_program()));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].routine, "EXIT");
  EXPECT_EQ(found[0].callers, std::vector<std::string>{"_QQmain"});
  EXPECT_EQ(found[1].routine, "GETARG");
  EXPECT_TRUE(found[1].defined);

  // Elsewhere the calls cannot be seen: the check says it is not whole.
  Blueprint elsewhere = linked_flang_program();
  elsewhere.machine = EM_AARCH64;
  const auto bytes = build(elsewhere);
  const auto result = qel_check::check(elf_file(bytes));
  EXPECT_FALSE(result.unchecked.empty());
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_TRUE(result.findings[0].defined);
}

TEST(ElfReading, RefusesWhatIsNotSoundElf) {
  const std::vector<std::pair<const char*, std::function<void(Blueprint&)>>> faults = {
      {"section headers past the end", [](Blueprint& s) { s.shoff = 1u << 20; }},
      {"section headers wrapping around", [](Blueprint& s) { s.shoff = ~std::uint64_t{0} - 8; }},
      {"no section headers", [](Blueprint& s) { s.shoff = 0; }},
      {"section header entry too small", [](Blueprint& s) { s.shentsize = 8; }},
      {"more section headers than the file holds", [](Blueprint& s) { s.shnum = 0xfeff; }},
      {"section name table out of range", [](Blueprint& s) { s.shstrndx = 40; }},
      {"section past the end", [](Blueprint& s) { s.section[2].offset = 1u << 24; }},
      {"section size wrapping around", [](Blueprint& s) { s.section[3].size = ~std::uint64_t{0}; }},
      {"symbol entry size 0", [](Blueprint& s) { s.section[2].entsize = 0; }},
      {"symbol names out of range", [](Blueprint& s) { s.section[2].link = 99; }},
      {"symbol name past its table", [](Blueprint& s) { s.first_name = 5000; }},
      {"unterminated symbol name", [](Blueprint& s) { s.unterminated_names = true; }},
      {"relocation entry size 0", [](Blueprint& s) { s.section[5].entsize = 0; }},
      {"relocation target out of range", [](Blueprint& s) { s.section[5].info = 77; }},
      {"relocation against no symbol",
       [](Blueprint& s) {
         s.relocations = {{4, 50}};
       }},
      {"extended section index without its table",
       [](Blueprint& s) { s.symbols[0].section = SHN_XINDEX; }},
  };
  for (const auto& layout : layouts) {
    for (const auto& [what, fault] : faults) {
      SCOPED_TRACE(std::string(layout.name) + ": " + what);
      Blueprint plan = blueprint_for(layout);
      fault(plan);
      EXPECT_THROW(findings(build(plan)), elf_error);
    }
  }
  Blueprint outside = linked_flang_program();
  outside.symbols[1].size = 1u << 20;
  EXPECT_THROW(findings(build(outside)), elf_error) << "a procedure past its section";
}

TEST(ElfReading, RefusesEmptyTruncatedAndForeignFiles) {
  EXPECT_THROW(findings({}), elf_error);
  const std::string text = "#!/bin/sh\necho not a program\n";
  EXPECT_THROW(findings(Bytes(text.begin(), text.end())), elf_error);
  Bytes ident = build(Blueprint{});
  ident[EI_CLASS] = 7;
  EXPECT_THROW(findings(ident), elf_error);
  for (const auto& layout : layouts) {
    const Bytes whole = build(blueprint_for(layout));
    // Its section headers come last: every shorter file lacks some.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      EXPECT_THROW(findings(
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))),
                   elf_error)
          << layout.name << ", " << length << " bytes";
    }
  }
}

TEST(ElfReading, SurvivesDamagedBytes) {
  // A fixed seed, and plain remainders instead of a library distribution, repeat the same damage
  // on each run. Adding or moving a draw changes the files tried after it.
  std::mt19937 random(20240611);
  for (const auto& layout : layouts) {
    const Bytes whole = build(blueprint_for(layout));
    for (int round = 0; round < 3000; ++round) {
      Bytes damaged = whole;
      // One to six writes; they may hit the same byte or store the value already there, so a round
      // can leave the file readable.
      const int changes = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < changes; ++i) {
        damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
      }
      read_or_refuse(damaged);
    }
  }
  const Bytes program = build(linked_flang_program());
  // The linked program has its call in code bytes, so damage here also reaches the search for
  // direct calls.
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged = program;
    damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
    read_or_refuse(damaged);
  }
}

// The library itself: read whole, no call of a compiler's runtime in it,
// and cut anywhere it is refused or read, never overrun.
TEST(ElfReading, ReadsTheBuiltLibraryAndSurvivesItCut) {
  const Bytes library = qel_check::read_file(QEL_LIBRARY_PATH);
  EXPECT_TRUE(findings(library).empty());
  for (int part = 1; part < 256; ++part) {
    const auto length = library.size() * static_cast<std::size_t>(part) / 256;
    read_or_refuse(Bytes(library.begin(), library.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  EXPECT_THROW(qel_check::read_file("/nonexistent/qel-check"), elf_error);
}

}  // namespace

// A read-only view of an ELF file's sections, symbol tables and the
// relocations of a relocatable file: 32- and 64-bit, either byte order.
// Every offset, size and index read from the file is checked against the
// file before use; a file that breaks any of them is an elf_error.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qel_check {

class elf_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct elf_section {
  std::string_view name;  // into the file's bytes, as are symbols' names
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t addr = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
  std::uint64_t entsize = 0;
};

struct elf_symbol {
  std::string_view name;
  std::uint64_t value = 0;
  std::uint64_t size = 0;
  // The section's index, extended indexes resolved; SHN_UNDEF, SHN_ABS,
  // SHN_COMMON as in the file.
  std::uint32_t section = 0;
  std::uint8_t type = 0;
  std::uint8_t bind = 0;
  bool extended_index = false;  // section came from SHT_SYMTAB_SHNDX

  bool defined() const;
  // Defined in a section of the file (not absolute, not common).
  bool in_section() const;
};

struct elf_relocation {
  std::uint32_t section;  // the section the relocation applies to
  std::uint64_t offset;   // within that section
  std::uint32_t symbol;   // index into symbols()
};

class elf_file {
 public:
  // Reads the headers, sections and symbols of bytes, which must outlive
  // the elf_file. Throws elf_error when bytes is not a sound ELF file.
  explicit elf_file(std::span<const unsigned char> bytes);

  bool is_64bit() const { return is_64bit_; }
  bool big_endian() const { return big_endian_; }
  std::uint16_t type() const { return type_; }
  std::uint16_t machine() const { return machine_; }
  const std::vector<elf_section>& sections() const { return sections_; }
  // .symtab, empty in a stripped file.
  const std::vector<elf_symbol>& symbols() const { return symbols_; }
  // .dynsym, empty in a relocatable file.
  const std::vector<elf_symbol>& dynamic_symbols() const { return dynamic_symbols_; }
  // Relocations against symbols(), of a relocatable file only.
  const std::vector<elf_relocation>& relocations() const { return relocations_; }
  // An executable (ET_EXEC, or a position-independent one with an
  // interpreter), not a shared library.
  bool is_program() const;
  // The section's bytes, empty for SHT_NOBITS; elf_error when they lie
  // outside the file.
  std::span<const unsigned char> contents(const elf_section& section) const;

 private:
  template <class Layout>
  void load();
  template <class Layout>
  std::vector<elf_symbol> load_symbols(std::size_t index) const;
  template <class Layout, class Entry>
  void load_relocations(const elf_section& section, std::size_t symbol_count);
  template <class T>
  T read(std::uint64_t offset) const;
  template <class T>
  T fix(T value) const;
  std::string_view string_at(std::size_t table, std::uint64_t offset) const;

  std::span<const unsigned char> bytes_;
  bool is_64bit_ = false;
  bool big_endian_ = false;
  std::uint16_t type_ = 0;
  std::uint16_t machine_ = 0;
  std::vector<elf_section> sections_;
  std::vector<elf_symbol> symbols_;
  std::vector<elf_symbol> dynamic_symbols_;
  std::vector<elf_relocation> relocations_;
};

// The whole file at path; elf_error naming the system's reason when it
// cannot be read.
std::vector<unsigned char> read_file(const std::string& path);

}  // namespace qel_check

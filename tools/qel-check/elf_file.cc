/*
 * Turns the bytes of an ELF file into lists of sections, symbols and relocations, for both file
 * classes and either byte order. The constructor checks the identification bytes and picks a
 * layout; load() then reads section headers first, because names, symbols and relocations are all
 * found through them. Each access to the file's bytes is bounds-checked, and malformed input ends
 * in an elf_error. The object only views the caller's bytes, so they must outlive it and the spans
 * and names it hands out. read_file supplies such bytes from a path.
 */
#include "elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <type_traits>

namespace qel_check {
namespace {

// The two layouts give the loading templates the record types of one file class and its way of
// unpacking r_info, so the parsing code exists once.
struct elf32_layout {
  using Ehdr = Elf32_Ehdr;
  using Shdr = Elf32_Shdr;
  using Sym = Elf32_Sym;
  using Rel = Elf32_Rel;
  using Rela = Elf32_Rela;
  // The 32-bit form keeps the symbol above the low 8 bits: 0x503 gives symbol 5, relocation type
  // 3.
  static std::uint32_t symbol_of(std::uint64_t info) {
    return static_cast<std::uint32_t>(ELF32_R_SYM(info));
  }
};

struct elf64_layout {
  using Ehdr = Elf64_Ehdr;
  using Shdr = Elf64_Shdr;
  using Sym = Elf64_Sym;
  using Rel = Elf64_Rel;
  using Rela = Elf64_Rela;
  // The 64-bit form keeps the symbol in the upper 32 bits: 0x500000001 gives symbol 5.
  static std::uint32_t symbol_of(std::uint64_t info) {
    return static_cast<std::uint32_t>(ELF64_R_SYM(info));
  }
};

// offset + size lies within length, without wrapping.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t length) {
  // The first test must come first, as it keeps the subtraction from wrapping. With length 100 and
  // offset 90, size 10 fits and size 11 does not; an empty range at the very end fits.
  return offset <= length && size <= length - offset;
}

// Symbol names are compared with short names only; a longer one is cut
// here, which bounds the work a file of overlapping names can cause.
constexpr std::size_t longest_name = 4096;

std::string describe(const elf_section& section) {
  return section.name.empty() ? std::string("without a name") : std::string(section.name);
}

}  // namespace

// Absolute and common symbols count as defined too, though they belong to no section of the file.
bool elf_symbol::defined() const { return section != SHN_UNDEF; }

bool elf_symbol::in_section() const {
  // Values from SHN_LORESERVE up are markers such as SHN_ABS, unless the index came from the
  // extended table, where the same number is a real section.
  return section != SHN_UNDEF && (extended_index || section < SHN_LORESERVE);
}

template <class T>
T elf_file::fix(T value) const {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else {
    // Swapping is needed only when the file's order differs from the host's, so big_endian_ must
    // be set before the first call.
    if (big_endian_ == (std::endian::native == std::endian::big)) {
      return value;
    }
    using U = std::make_unsigned_t<T>;
    // Unsigned arithmetic keeps the shifts free of sign bits. The loop moves the lowest byte of in
    // to the end of out: 0x1234 gives 0x34, then 0x3412.
    U in = static_cast<U>(value);
    U out = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      out = static_cast<U>((out << 8) | (in & 0xffU));
      in = static_cast<U>(in >> 8);
    }
    return static_cast<T>(out);
  }
}

template <class T>
T elf_file::read(std::uint64_t offset) const {
  if (!fits(offset, sizeof(T), bytes_.size())) {
    throw elf_error("truncated: a header lies past the end of the file");
  }
  T value;
  // Copied rather than cast, since an offset in the file need not be aligned for T. The fields
  // stay in file order until fix() is applied to each.
  std::memcpy(&value, bytes_.data() + offset, sizeof(T));
  return value;
}

std::span<const unsigned char> elf_file::contents(const elf_section& section) const {
  // Such a section takes no room in the file; its size is that in memory, so the bounds check
  // below would wrongly refuse it.
  if (section.type == SHT_NOBITS) {
    return {};
  }
  if (!fits(section.offset, section.size, bytes_.size())) {
    throw elf_error("section " + describe(section) + " lies past the end of the file");
  }
  return bytes_.subspan(static_cast<std::size_t>(section.offset),
                        static_cast<std::size_t>(section.size));
}

std::string_view elf_file::string_at(std::size_t table, std::uint64_t offset) const {
  if (table >= sections_.size()) {
    throw elf_error("a string table index is out of range");
  }
  const auto text = contents(sections_[table]);
  if (offset >= text.size()) {
    throw elf_error("a name lies outside its string table");
  }
  const auto* start = text.data() + offset;
  const std::size_t room = text.size() - static_cast<std::size_t>(offset);
  // The search stops at the table's end or at longest_name. With 9900 bytes left it covers 4096,
  // and a name without a terminator there is cut; with 50 left, a missing terminator is an error.
  const std::size_t limit = room < longest_name ? room : longest_name;
  const auto* end = static_cast<const unsigned char*>(std::memchr(start, 0, limit));
  if (end == nullptr && limit == room) {
    throw elf_error("a name runs past the end of its string table");
  }
  return std::string_view(reinterpret_cast<const char*>(start),
                          end == nullptr ? limit : static_cast<std::size_t>(end - start));
}

elf_file::elf_file(std::span<const unsigned char> bytes) : bytes_(bytes) {
  if (bytes_.empty()) {
    throw elf_error("empty file");
  }
  // The size test guards the comparison and the reads of the identification bytes that follow.
  if (bytes_.size() < EI_NIDENT || std::memcmp(bytes_.data(), ELFMAG, SELFMAG) != 0) {
    throw elf_error("not an ELF file");
  }
  const unsigned char file_class = bytes_[EI_CLASS];
  const unsigned char data = bytes_[EI_DATA];
  if ((file_class != ELFCLASS32 && file_class != ELFCLASS64) ||
      (data != ELFDATA2LSB && data != ELFDATA2MSB) || bytes_[EI_VERSION] != EV_CURRENT) {
    throw elf_error("unknown ELF class, byte order or version");
  }
  is_64bit_ = file_class == ELFCLASS64;
  big_endian_ = data == ELFDATA2MSB;
  if (is_64bit_) {
    load<elf64_layout>();
  } else {
    load<elf32_layout>();
  }
}

template <class Layout>
void elf_file::load() {
  using Shdr = typename Layout::Shdr;
  const auto header = read<typename Layout::Ehdr>(0);
  type_ = fix(header.e_type);
  machine_ = fix(header.e_machine);
  const std::uint64_t table = fix(header.e_shoff);
  const std::uint64_t entry_size = fix(header.e_shentsize);
  std::uint64_t count = fix(header.e_shnum);
  std::uint32_t names = fix(header.e_shstrndx);
  if (table == 0) {
    throw elf_error("no section headers");
  }
  // Larger entries are accepted: entry_size is the stride and only the leading part is read. The
  // check also rules out a division by zero below.
  if (entry_size < sizeof(Shdr)) {
    throw elf_error("bad section header size");
  }
  // Section 0 holds the count and the name table's index when they do not
  // fit the file header.
  const auto first = read<Shdr>(table);
  if (count == 0) {
    count = fix(first.sh_size);
  }
  if (names == SHN_XINDEX) {
    names = fix(first.sh_link);
  }
  // The read of section 0 has already shown that table lies within the file, so the subtraction
  // cannot wrap. Dividing avoids overflow in count * entry_size and bounds the reservations by the
  // file's size.
  if (count == 0 || count > (bytes_.size() - table) / entry_size) {
    throw elf_error("truncated: the section headers lie past the end of the file");
  }
  sections_.reserve(static_cast<std::size_t>(count));
  std::vector<std::uint32_t> name_offsets;
  name_offsets.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto raw = read<Shdr>(table + i * entry_size);
    elf_section section;
    section.type = fix(raw.sh_type);
    section.flags = fix(raw.sh_flags);
    section.addr = fix(raw.sh_addr);
    section.offset = fix(raw.sh_offset);
    section.size = fix(raw.sh_size);
    section.link = fix(raw.sh_link);
    section.info = fix(raw.sh_info);
    section.entsize = fix(raw.sh_entsize);
    name_offsets.push_back(fix(raw.sh_name));
    sections_.push_back(section);
  }
  if (names != SHN_UNDEF && names >= sections_.size()) {
    throw elf_error("the section name table's index is out of range");
  }
  // Names need a second pass because the name table may come after the sections that use it.
  // Offset 0 leaves the name empty.
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (names != SHN_UNDEF && name_offsets[i] != 0) {
      sections_[i].name = string_at(names, name_offsets[i]);
    }
  }

  // Section 0 is reserved, so 0 can stand for "not found". The first table of each type wins.
  std::size_t symtab = 0;
  std::size_t dynsym = 0;
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    if (sections_[i].type == SHT_SYMTAB && symtab == 0) {
      symtab = i;
    } else if (sections_[i].type == SHT_DYNSYM && dynsym == 0) {
      dynsym = i;
    }
  }
  if (symtab != 0) {
    symbols_ = load_symbols<Layout>(symtab);
  }
  if (dynsym != 0) {
    dynamic_symbols_ = load_symbols<Layout>(dynsym);
  }
  // Only in relocatable files does r_offset count from the start of the target section; in linked
  // files it is an address.
  if (type_ != ET_REL || symtab == 0) {
    return;
  }
  for (const auto& section : sections_) {
    if (section.link != symtab) {
      continue;
    }
    if (section.type == SHT_REL) {
      load_relocations<Layout, typename Layout::Rel>(section, symbols_.size());
    } else if (section.type == SHT_RELA) {
      load_relocations<Layout, typename Layout::Rela>(section, symbols_.size());
    }
  }
}

template <class Layout>
std::vector<elf_symbol> elf_file::load_symbols(std::size_t index) const {
  using Sym = typename Layout::Sym;
  const elf_section& table = sections_[index];
  // Rejecting short entries also keeps entsize from being zero in the division, and each copy of a
  // Sym inside its entry.
  if (table.entsize < sizeof(Sym)) {
    throw elf_error("bad symbol entry size in section " + describe(table));
  }
  if (table.link >= sections_.size()) {
    throw elf_error("the string table of section " + describe(table) + " is out of range");
  }
  const auto entries = contents(table);
  // Indexes of sections past SHN_LORESERVE, for a file with that many.
  std::span<const unsigned char> extended;
  bool has_extended = false;
  for (const auto& section : sections_) {
    if (section.type == SHT_SYMTAB_SHNDX && section.link == index) {
      extended = contents(section);
      has_extended = true;
    }
  }
  // Rounds down, so a partial entry at the end is ignored.
  const std::uint64_t count = entries.size() / table.entsize;
  std::vector<elf_symbol> symbols;
  symbols.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    Sym raw;
    std::memcpy(&raw, entries.data() + i * table.entsize, sizeof(Sym));
    elf_symbol symbol;
    const std::uint32_t name = fix(raw.st_name);
    if (name != 0) {
      symbol.name = string_at(table.link, name);
    }
    symbol.value = fix(raw.st_value);
    symbol.size = fix(raw.st_size);
    // The binding is the high half of the byte and the type the low half: 0x12 gives binding 1 and
    // type 2.
    symbol.bind = static_cast<std::uint8_t>(raw.st_info >> 4);
    symbol.type = static_cast<std::uint8_t>(raw.st_info & 0xf);
    symbol.section = fix(raw.st_shndx);
    if (symbol.section == SHN_XINDEX) {
      // The extended table runs parallel to the symbol table with 4 bytes per symbol, so symbol 3
      // has its index at bytes 12 to 15.
      if (!has_extended || !fits(i * 4, 4, extended.size())) {
        throw elf_error("a symbol's extended section index is missing");
      }
      std::uint32_t section = 0;
      std::memcpy(&section, extended.data() + i * 4, 4);
      symbol.section = fix(section);
      symbol.extended_index = true;
    }
    // Entry 0 is kept as well, so that positions here equal the symbol numbers in relocations.
    symbols.push_back(symbol);
  }
  return symbols;
}

template <class Layout, class Entry>
void elf_file::load_relocations(const elf_section& section, std::size_t symbol_count) {
  if (section.entsize < sizeof(Entry)) {
    throw elf_error("bad relocation entry size in section " + describe(section));
  }
  if (section.info >= sections_.size()) {
    throw elf_error("the target section of section " + describe(section) + " is out of range");
  }
  const auto entries = contents(section);
  const std::uint64_t count = entries.size() / section.entsize;
  for (std::uint64_t i = 0; i < count; ++i) {
    Entry raw;
    std::memcpy(&raw, entries.data() + i * section.entsize, sizeof(Entry));
    const std::uint32_t symbol = Layout::symbol_of(fix(raw.r_info));
    // Symbol number 0 means that the relocation refers to no symbol.
    if (symbol == 0) {
      continue;
    }
    // Whatever is stored can therefore index symbols_ directly.
    if (symbol >= symbol_count) {
      throw elf_error("a relocation in section " + describe(section) + " names no symbol");
    }
    relocations_.push_back({section.info, fix(raw.r_offset), symbol});
  }
}

bool elf_file::is_program() const {
  if (type_ == ET_EXEC) {
    return true;
  }
  if (type_ != ET_DYN) {
    return false;
  }
  // ET_DYN covers shared libraries and position-independent programs alike; a section naming the
  // program interpreter tells them apart.
  for (const auto& section : sections_) {
    if (section.name == ".interp") {
      return true;
    }
  }
  return false;
}

std::vector<unsigned char> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw elf_error(std::strerror(errno));
  }
  // Closes the descriptor on every way out, including an exception while the vector grows.
  struct descriptor_closer {
    int fd;
    ~descriptor_closer() { ::close(fd); }
  } closer{fd};
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    throw elf_error(std::strerror(errno));
  }
  // Opening a directory for reading succeeds, so it is refused here by name.
  if (S_ISDIR(status.st_mode)) {
    throw elf_error(std::strerror(EISDIR));
  }
  std::vector<unsigned char> bytes;
  // The size is only a hint for the reservation. Reading goes on to end of file, so pipes and
  // files whose size changes work too.
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw elf_error(std::strerror(errno));
    }
    if (got == 0) {
      return bytes;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
}

}  // namespace qel_check

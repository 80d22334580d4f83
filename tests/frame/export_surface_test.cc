// Reads the built library's dynamic symbol table and version definitions and
// checks them against the table of exported routines.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

enum class binding { weak, strong };
enum class family { paths, unitio, time, numeric, random, process, memory_omp };

// Filled by position from exported_routines.inc, so the order of the fields must match the rows
// there.
struct exported_routine {
  std::string_view name;
  std::string_view node;
  binding bind;
  // True when the static symbol table must hold a local symbol named "__" plus this name at the
  // same address.
  bool has_twin;
  family owner;
};

constexpr exported_routine exported_routines[] = {
#include "exported_routines.inc"
};

// Families whose routines are built; each must be exported completely.
constexpr family landed_families[] = {family::paths,      family::unitio, family::time,
                                      family::memory_omp, family::random, family::numeric,
                                      family::process};

// A routine missing from a landed family is a failure; one from another family is just listed. All
// seven families are landed now, so that list stays empty until a new family is added.
bool landed(family owner) {
  return std::ranges::find(landed_families, owner) != std::end(landed_families);
}

struct version_definition {
  std::string name;
  // The number by which entries of the version table refer to this definition; read_tables()
  // matches on it.
  unsigned index;
  unsigned flags;
  unsigned names;  // its own name plus any parents
};

struct symbol {
  std::string name;
  unsigned bind;
  unsigned type;
  // SHN_UNDEF marks a symbol that the object imports, and SHN_ABS one whose value is not an
  // address in a section.
  unsigned section;
  ElfW(Addr) value;
  ElfW(Xword) size;
  std::string node;  // empty for the static table
};

// The parts of a shared object that the export checks read.
class shared_object {
 public:
  // If opening or mapping fails, image_ stays null and the tables stay empty, which loaded()
  // reports. Callers must check it before trusting an empty table.
  explicit shared_object(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    fstat(fd, &st);
    size_ = static_cast<std::size_t>(st.st_size);
    void* image = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping stays valid after its descriptor is closed.
    close(fd);
    if (image == MAP_FAILED) return;
    image_ = static_cast<const unsigned char*>(image);
    read_tables();
  }
  ~shared_object() {
    if (image_ != nullptr) munmap(const_cast<unsigned char*>(image_), size_);
  }
  // A copy would unmap the same image a second time in its destructor.
  shared_object(const shared_object&) = delete;
  shared_object& operator=(const shared_object&) = delete;

  bool loaded() const { return image_ != nullptr; }
  std::string soname;
  std::vector<std::string> needed;
  std::vector<version_definition> versions;
  std::vector<symbol> dynamic_symbols;
  std::vector<symbol> static_symbols;

 private:
  // The offset counts bytes from the start of the file, not from a load address. Sections are
  // therefore reached through sh_offset and never through sh_addr.
  template <typename T>
  const T* at(std::size_t offset) const {
    return reinterpret_cast<const T*>(image_ + offset);
  }
  const ElfW(Shdr)& section(std::size_t index) const {
    const auto* header = at<ElfW(Ehdr)>(0);
    return *at<ElfW(Shdr)>(header->e_shoff + index * header->e_shentsize);
  }
  const char* string_at(const ElfW(Shdr)& table, std::size_t offset) const {
    return at<char>(table.sh_offset + offset);
  }

  // Entry 0 of an ELF symbol table is a reserved null entry and is left out, so element i of the
  // result is entry i + 1 of the table. The names come from the string section that sh_link points
  // to. The node stays empty here because it needs the version table.
  std::vector<symbol> read_symbols(const ElfW(Shdr)& table) const {
    std::vector<symbol> symbols;
    const ElfW(Shdr)& strings = section(table.sh_link);
    const std::size_t count = table.sh_size / sizeof(ElfW(Sym));
    for (std::size_t i = 1; i < count; ++i) {
      const auto& sym = *at<ElfW(Sym)>(table.sh_offset + i * sizeof(ElfW(Sym)));
      // Binding and type share st_info alike in 32- and 64-bit objects.
      symbols.push_back({string_at(strings, sym.st_name), ELF32_ST_BIND(sym.st_info),
                         ELF32_ST_TYPE(sym.st_info), sym.st_shndx, sym.st_value, sym.st_size, ""});
    }
    return symbols;
  }

  // Sections may come in any order, so the loop only remembers the dynamic symbols and their
  // version table. The two are joined after it, when the version definitions have been read as
  // well.
  void read_tables() {
    const auto* header = at<ElfW(Ehdr)>(0);
    const ElfW(Shdr)* dynsym = nullptr;
    const ElfW(Shdr)* versym = nullptr;
    for (unsigned i = 0; i < header->e_shnum; ++i) {
      const ElfW(Shdr)& s = section(i);
      switch (s.sh_type) {
        case SHT_DYNSYM:
          dynsym = &s;
          break;
        case SHT_SYMTAB:
          // A stripped library has no such section, which leaves static_symbols empty.
          static_symbols = read_symbols(s);
          break;
        case SHT_GNU_versym:
          versym = &s;
          break;
        case SHT_GNU_verdef:
          read_versions(s);
          break;
        case SHT_DYNAMIC:
          read_soname(s);
          break;
      }
    }
    if (dynsym == nullptr) return;
    dynamic_symbols = read_symbols(*dynsym);
    if (versym == nullptr) return;
    for (std::size_t i = 0; i < dynamic_symbols.size(); ++i) {
      // The version table runs parallel to the symbol table with two bytes per entry. Since the
      // null entry was dropped, dynamic_symbols[0] belongs to the entry at byte 2. The top bit
      // marks a hidden version and is masked off, so 0x8003 means index 3. An index without a
      // definition here leaves the node empty.
      const unsigned index = *at<ElfW(Half)>(versym->sh_offset + (i + 1) * 2) & 0x7fff;
      for (const auto& v : versions)
        if (v.index == index) dynamic_symbols[i].node = v.name;
    }
  }

  // sh_info holds the number of definitions, which ends the loop. vd_aux and vd_next are byte
  // distances from the current record. The first auxiliary record carries the definition's own
  // name and any further ones name its parents, so reading the first is enough.
  void read_versions(const ElfW(Shdr)& table) {
    const ElfW(Shdr)& strings = section(table.sh_link);
    std::size_t offset = table.sh_offset;
    for (unsigned n = 0; n < table.sh_info; ++n) {
      const auto& def = *at<ElfW(Verdef)>(offset);
      const auto& aux = *at<ElfW(Verdaux)>(offset + def.vd_aux);
      versions.push_back({string_at(strings, aux.vda_name), def.vd_ndx, def.vd_flags, def.vd_cnt});
      offset += def.vd_next;
    }
  }

  // For both tags d_val is an offset into the linked string table. DT_NEEDED can occur many times,
  // once for each library, so those names are collected in a list.
  void read_soname(const ElfW(Shdr)& table) {
    const ElfW(Shdr)& strings = section(table.sh_link);
    for (std::size_t offset = 0; offset < table.sh_size; offset += sizeof(ElfW(Dyn))) {
      const auto& entry = *at<ElfW(Dyn)>(table.sh_offset + offset);
      if (entry.d_tag == DT_SONAME) soname = string_at(strings, entry.d_un.d_val);
      if (entry.d_tag == DT_NEEDED) needed.emplace_back(string_at(strings, entry.d_un.d_val));
    }
  }

  const unsigned char* image_ = nullptr;
  std::size_t size_ = 0;
};

const char* library_path() { return QEL_LIBRARY_PATH; }

// The library is read once for the whole suite. SetUp checks it again for each test, because a
// fatal failure there keeps the test body from running on empty tables. The pointers that
// dynamic() and local() return lead into the shared object's vectors and last until the suite
// ends.
class ExportSurface : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library = new shared_object(library_path()); }
  static void TearDownTestSuite() { delete library; }
  void SetUp() override { ASSERT_TRUE(library->loaded()) << library_path(); }

  // Imports and local entries are passed over, so a null result means that the library does not
  // export the name.
  static const symbol* dynamic(std::string_view name) {
    for (const auto& s : library->dynamic_symbols)
      if (s.name == name && s.section != SHN_UNDEF && s.bind != STB_LOCAL) return &s;
    return nullptr;
  }
  // Searches the static table, so it finds nothing in a stripped library.
  static const symbol* local(std::string_view name) {
    for (const auto& s : library->static_symbols)
      if (s.name == name && s.bind == STB_LOCAL) return &s;
    return nullptr;
  }

  static shared_object* library;
};
shared_object* ExportSurface::library = nullptr;

TEST_F(ExportSurface, SonameIsLibqelSo1) { EXPECT_EQ(library->soname, "libqel.so.1"); }

TEST_F(ExportSurface, EightVersionDefinitionsInOrderWithoutParents) {
  const std::vector<std::pair<std::string, unsigned>> expected = {{"libqel.so.1", VER_FLG_BASE},
                                                                  {"VRANprivate_1.1", 0},
                                                                  {"VRANprivate_1.2", 0},
                                                                  {"VRANprivate_1.3", 0},
                                                                  {"VRANprivate.1.2", VER_FLG_WEAK},
                                                                  {"VRANprivate_1.4", 0},
                                                                  {"VRANprivate_1.5", 0},
                                                                  {"VRANprivate_1.6", 0}};
  ASSERT_EQ(library->versions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const version_definition& v = library->versions[i];
    EXPECT_EQ(v.name, expected[i].first);
    // Indices start at 1 with the base definition, so the order of the definitions in the file is
    // checked too.
    EXPECT_EQ(v.index, i + 1) << v.name;
    EXPECT_EQ(v.flags, expected[i].second) << v.name;
    // The count includes the definition's own name, so 1 means no parent.
    EXPECT_EQ(v.names, 1u) << v.name << " names a parent";
  }
}

TEST_F(ExportSurface, EachNodeDefinesAnAbsoluteSymbolOfItsName) {
  for (const auto& v : library->versions) {
    // The base definition names the library itself and is not expected to have a symbol.
    if (v.flags & VER_FLG_BASE) continue;
    const symbol* s = dynamic(v.name);
    ASSERT_NE(s, nullptr) << v.name;
    EXPECT_EQ(s->section, SHN_ABS) << v.name;
    EXPECT_EQ(s->type, STT_OBJECT) << v.name;
    EXPECT_EQ(s->value, 0u) << v.name;
    EXPECT_EQ(s->size, 0u) << v.name;
    EXPECT_EQ(s->node, v.name);
    EXPECT_EQ(s->bind, v.name == "VRANprivate.1.2" ? STB_WEAK : STB_GLOBAL) << v.name;
  }
}

// Goes from the library to the table and so finds symbols that should not be there. The next test
// goes the other way and finds those that are absent. Symbols named after a version node are
// skipped, as the test above covers them.
TEST_F(ExportSurface, EveryDefinedSymbolIsExpectedInItsNodeWithItsBinding) {
  std::map<std::string_view, const exported_routine*> table;
  for (const auto& r : exported_routines) table[r.name] = &r;
  std::set<std::string> nodes;
  for (const auto& v : library->versions) nodes.insert(v.name);
  // Symbols the linker itself may define in the base node.
  const std::set<std::string> linker_symbols = {
      "_DYNAMIC", "_GLOBAL_OFFSET_TABLE_", "_PROCEDURE_LINKAGE_TABLE_", "_edata", "_end", "_etext"};

  for (const auto& s : library->dynamic_symbols) {
    // Local entries (section symbols on some targets) are not exported.
    if (s.section == SHN_UNDEF || s.bind == STB_LOCAL || nodes.contains(s.name)) continue;
    if (linker_symbols.contains(s.name)) {
      EXPECT_EQ(s.node, "libqel.so.1") << s.name;
      continue;
    }
    const auto found = table.find(s.name);
    if (found == table.end()) {
      ADD_FAILURE() << "unexpected defined symbol " << s.name;
      continue;
    }
    const exported_routine& r = *found->second;
    EXPECT_EQ(s.type, STT_FUNC) << s.name;
    EXPECT_EQ(s.node, r.node) << s.name;
    EXPECT_EQ(s.bind, r.bind == binding::weak ? STB_WEAK : STB_GLOBAL) << s.name;
  }
}

TEST_F(ExportSurface, EveryRoutineOfALandedFamilyIsExported) {
  std::vector<std::string_view> not_yet_built;
  for (const auto& r : exported_routines) {
    if (dynamic(r.name) != nullptr) continue;
    if (landed(r.owner))
      ADD_FAILURE() << r.name << " is missing";
    else
      not_yet_built.push_back(r.name);
  }
  std::string list;
  for (auto name : not_yet_built) list.append(" ").append(name);
  // Puts the list in the test report, where it can be read even when the test passes.
  RecordProperty("not_yet_built", list);
  if (!not_yet_built.empty())
    std::printf("%zu routines of families not yet built:%s\n", not_yet_built.size(), list.c_str());
}

TEST_F(ExportSurface, SharedBodiesHaveOneAddress) {
  const std::pair<const char*, const char*> pairs[] = {
      {"getenv_", "__getenv_"}, {"iand_", "jiand_"}, {"ibclr_", "jibclr_"}, {"btest_", "bjtest_"}};
  for (const auto& [first, second] : pairs) {
    const symbol* a = dynamic(first);
    const symbol* b = dynamic(second);
    // A pair with both names absent is left to the export test; one name without the other is a
    // failure here.
    if (a == nullptr && b == nullptr) continue;
    ASSERT_TRUE(a != nullptr && b != nullptr) << first << " and " << second;
    EXPECT_EQ(a->value, b->value) << first << " and " << second;
  }
  if (const symbol* btest = dynamic("btest_")) {
    // The local body is found through the static table, so this part needs a library that is not
    // stripped.
    const symbol* body = local("__f95_bjtest_");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->value, btest->value);
  }
}

TEST_F(ExportSurface, TwinsAreLocalStrongBodiesAtTheExportedAddress) {
  if (library->static_symbols.empty()) GTEST_SKIP() << "library is stripped";
  for (const auto& r : exported_routines) {
    const symbol* exported = dynamic(r.name);
    // An absent routine is reported by the export test, so it is not reported again here.
    if (exported == nullptr || !r.has_twin) continue;
    const std::string twin = "__" + std::string(r.name);
    const symbol* body = local(twin);
    ASSERT_NE(body, nullptr) << twin;
    EXPECT_EQ(body->type, STT_FUNC) << twin;
    EXPECT_EQ(body->value, exported->value) << twin;
    EXPECT_EQ(dynamic(twin), nullptr) << twin << " is exported";
  }
}

// Asks the dynamic linker as a real program would, besides reading the table. Names such as random
// also exist in the C library, so an answer from dlsym is acceptable as long as it does not come
// from libqel.
TEST_F(ExportSurface, InternalNamesAreInvisibleToAProgramThatLoadsTheLibrary) {
  void* handle = dlopen(library_path(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  std::vector<std::string> internal = {"__f90_g_char",
                                       "__f90_b_char",
                                       "__sig_trap",
                                       "dispatch",
                                       "srandom",
                                       "initstate",
                                       "setstate",
                                       "random",
                                       "__srandom",
                                       "__initstate",
                                       "__setstate",
                                       "__random",
                                       "_randominit",
                                       "__randomjunk",
                                       "__f95_bjtest_",
                                       "__f95_set_io_err_handler_",
                                       "__f95_get_io_err_handler_"};
  for (const auto& r : exported_routines)
    if (r.has_twin) internal.push_back("__" + std::string(r.name));
  for (const auto& name : internal) {
    EXPECT_EQ(dynamic(name), nullptr) << name;
    // dlsym searches the object and its dependencies; only ours may not
    // answer, so compare against where the answer lives.
    if (void* address = dlsym(handle, name.c_str())) {
      Dl_info info{};
      ASSERT_NE(dladdr(address, &info), 0);
      // The path of libqelrt.so.1 does not contain the text libqel.so, so an answer from that
      // library passes.
      EXPECT_EQ(std::strstr(info.dli_fname, "libqel.so"), nullptr) << name;
    }
  }
  for (const auto& r : exported_routines) {
    if (landed(r.owner)) {
      // dlsym needs a name that ends in a NUL, which a string_view does not promise.
      EXPECT_NE(dlsym(handle, std::string(r.name).c_str()), nullptr) << r.name;
    }
  }
  dlclose(handle);
}

// The shipped runtime exports its operations, data and connection API, and
// its version nodes (the public one and libqel's private one); the test
// hooks (qelrt::testing) are only in the test build.
TEST(RuntimeExportSurface, ExportsNothingOfTheTests) {
  const shared_object runtime(QELRT_LIBRARY_PATH);
  ASSERT_TRUE(runtime.loaded()) << QELRT_LIBRARY_PATH;
  EXPECT_EQ(runtime.soname, "libqelrt.so.1");
  // _ZN5qelrt is how the compiler's name mangling begins a name inside namespace qelrt, the 5
  // being the length of that word.
  const std::string_view allowed[] = {"__f90_", "__xargc",   "__xargv",
                                      "qelrt_", "_ZN5qelrt", "QELRT_"};
  std::size_t connection_api = 0;
  for (const auto& s : runtime.dynamic_symbols) {
    if (s.section == SHN_UNDEF || s.bind == STB_LOCAL || s.type == STT_SECTION) continue;
    if (s.name.empty() || s.name == "libqelrt.so.1") continue;
    const std::string_view name = s.name;
    EXPECT_TRUE(std::ranges::any_of(allowed, [&](std::string_view p) {
      return name.starts_with(p);
    })) << name;
    // The names of the test hooks also start with the allowed _ZN5qelrt, so the check above would
    // let them through.
    EXPECT_FALSE(name.starts_with("_ZN5qelrt7testing")) << name;
    if (name.starts_with("_ZN5qelrt")) ++connection_api;
  }
  // Guards against passing on an empty symbol table, where the loop would check nothing.
  EXPECT_GT(connection_api, 0u);
}

}  // namespace

// Whether a symbol is the C++ runtime's (libstdc++, libsupc++, libgcc_s):
// the library's own C++ names are in namespace qelrt, and the C library
// defines the __cxa_ functions of destruction at exit.
bool cxx_runtime_symbol(std::string_view name) {
  // These names begin with __cxa_, which is also in the prefix list below, so they must be ruled
  // out first.
  const std::string_view of_the_c_library[] = {"__cxa_finalize", "__cxa_atexit",
                                               "__cxa_thread_atexit_impl"};
  if (std::ranges::find(of_the_c_library, name) != std::end(of_the_c_library)) return false;
  // The first four are the mangled operators new, new[], delete and delete[]. Those with St belong
  // to namespace std, where _ZTI, _ZTS and _ZTV mark type information, type names and virtual
  // tables.
  const std::string_view prefixes[] = {"_Znw",
                                       "_Zna",
                                       "_Zdl",
                                       "_Zda",
                                       "_ZSt",
                                       "_ZNSt",
                                       "_ZNKSt",
                                       "_ZTISt",
                                       "_ZTSSt",
                                       "_ZTVSt",
                                       "_ZTIN10__cxxabiv",
                                       "_ZTVN10__cxxabiv",
                                       "__cxa_",
                                       "__gxx_",
                                       "_Unwind_"};
  return std::ranges::any_of(prefixes, [&](std::string_view p) { return name.starts_with(p); });
}

// Loading either library loads nothing of the C++ runtime: neither needs its
// libraries, and no symbol either one leaves undefined is one of its.
TEST(LoadTimeDependencies, NeitherLibraryNeedsTheCxxRuntime) {
  for (const char* path : {QEL_LIBRARY_PATH, QELRT_LIBRARY_PATH}) {
    SCOPED_TRACE(path);
    const shared_object object(path);
    ASSERT_TRUE(object.loaded());
    // An empty list would let the loop below pass without checking a single name.
    EXPECT_FALSE(object.needed.empty());
    for (const std::string& needed : object.needed)
      EXPECT_FALSE(needed.starts_with("libstdc++") || needed.starts_with("libgcc_s")) << needed;
    for (const auto& s : object.dynamic_symbols) {
      // A symbol that the library defines itself needs nothing at load time, so just the undefined
      // ones are examined.
      if (s.section != SHN_UNDEF) continue;
      EXPECT_FALSE(cxx_runtime_symbol(s.name)) << s.name;
    }
  }
}

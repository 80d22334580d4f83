// The entry points of flang's runtime that libqel uses (its public io-api.h
// and the intrinsics' entries), every one referenced weakly, here alone: null where the process has
// no flang runtime. flang links its runtime into the program, and a weak reference from libqel
// makes the linker export the entry point from the program. Each is called through its GOT
// entry, not the PLT: a character costs five or six of these calls, and the program's own
// statements make theirs directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// flang's state for one I/O statement, opaque here.
struct flang_statement;

extern "C" {
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginInquireUnit(int unit,
                                                                       const char* source_file,
                                                                       int source_line);
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginFlush(int unit, const char* source_file,
                                                                 int source_line);
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginRewind(int unit, const char* source_file,
                                                                  int source_line);
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginBackspace(int unit,
                                                                     const char* source_file,
                                                                     int source_line);
// The format descriptor is flang's own type; it is always null here.
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginExternalFormattedOutput(
    const char* format, std::size_t format_len, const void* format_descriptor, int unit,
    const char* source_file, int source_line);
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginExternalFormattedInput(
    const char* format, std::size_t format_len, const void* format_descriptor, int unit,
    const char* source_file, int source_line);
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginUnformattedOutput(
    int unit, const char* source_file, int source_line);
[[gnu::weak, gnu::noplt]] flang_statement* _FortranAioBeginUnformattedInput(int unit,
                                                                            const char* source_file,
                                                                            int source_line);
[[gnu::weak, gnu::noplt]] void _FortranAioEnableHandlers(flang_statement* statement,
                                                         bool has_iostat, bool has_err,
                                                         bool has_end, bool has_eor,
                                                         bool has_iomsg);
[[gnu::weak, gnu::noplt]] bool _FortranAioSetAdvance(flang_statement* statement, const char* value,
                                                     std::size_t value_len);
// POS= of a stream-access READ or WRITE, from 1.
[[gnu::weak, gnu::noplt]] bool _FortranAioSetPos(flang_statement* statement, std::int64_t position);
[[gnu::weak, gnu::noplt]] bool _FortranAioInputAscii(flang_statement* statement, char* text,
                                                     std::size_t text_len);
// An item of an unformatted READ or WRITE, described as a C descriptor.
[[gnu::weak, gnu::noplt]] bool _FortranAioOutputDescriptor(flang_statement* statement,
                                                           const struct flang_item& item);
[[gnu::weak, gnu::noplt]] bool _FortranAioInputDescriptor(flang_statement* statement,
                                                          const struct flang_item& item);
[[gnu::weak, gnu::noplt]] bool _FortranAioInquireCharacter(flang_statement* statement,
                                                           std::uint64_t specifier, char* value,
                                                           std::size_t value_len);
[[gnu::weak, gnu::noplt]] bool _FortranAioInquireLogical(flang_statement* statement,
                                                         std::uint64_t specifier, bool& value);
// kind is the byte size of the variable; value is always 64 bits here.
[[gnu::weak, gnu::noplt]] bool _FortranAioInquireInteger64(flang_statement* statement,
                                                           std::uint64_t specifier,
                                                           std::int64_t& value, int kind);
[[gnu::weak, gnu::noplt]] int _FortranAioEndIoStatement(flang_statement* statement);

// flang's own FTELL, FSEEK and FNUM (flang-22 has them). They share one
// member of its runtime archive with its access_, flush_, getarg_ and more
// of our names, so only a weak reference may name them: a strong one would
// pull that member, and those names, into every flang program. They are
// there where the program pulled the member itself, calling one of its
// intrinsics. None of them locks the unit.
[[gnu::weak, gnu::noplt]] std::int64_t _FortranAFtell(int unit);
// whence: 0, 1 or 2 as for lseek; 0 or an IOSTAT of flang's own.
[[gnu::weak, gnu::noplt]] int _FortranAFseek(int unit, std::int64_t offset, int whence,
                                             const char* source_file, int source_line);
[[gnu::weak, gnu::noplt]] int fnum_(const int* unit);
}

// One CHARACTER*1 as flang's unformatted transfers take an item: the
// rank-0 C descriptor of ISO_Fortran_binding.h, as flang lays it out.
struct flang_item {
  void* base_address;
  std::size_t element_length = 1;
  int version = 20180515;
  unsigned char rank = 0;
  signed char type = 40;  // CFI_type_char
  unsigned char attribute = 0;
  unsigned char extra = 0;
};

// IOSTAT values of flang's END= and EOR= conditions; positive values below
// flang_own_iostat are the host's error numbers, from it up flang's own.
inline constexpr int flang_end_of_file = -1;
inline constexpr int flang_end_of_record = -2;
inline constexpr int flang_own_iostat = 1001;
// A formatted statement on an unformatted unit, and the other way round.
inline constexpr int flang_formatted_on_unformatted = 1018;
inline constexpr int flang_unformatted_on_formatted = 1019;

// The specifier an INQUIRE entry point takes: flang names one by its
// keyword's letters read as the digits of a base-26 number, after a leading 1.
constexpr std::uint64_t flang_inquiry_keyword(std::string_view keyword) {
  std::uint64_t number = 1;
  for (const char letter : keyword) number = number * 26 + static_cast<std::uint64_t>(letter - 'A');
  return number;
}

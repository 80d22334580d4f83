/* The least that a routine of a library can do for one character on a
 * unit of a flang program through flang's public I/O entry points: one
 * INQUIRE of one integer specifier (NEXTREC=, which tells an open unit that
 * is not for direct access, so that no transfer opens a fort.N or writes a
 * record) and the transfer of the character with its status. No other
 * runtime is asked and no other form is tried. bench_flang<V>_units
 * measures fputc_ and fgetc_ beside these. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

struct statement;

/* flang's entry points, bound in the program that links this library. */
extern struct statement* _FortranAioBeginInquireUnit(int unit, const char* file, int line);
extern bool _FortranAioInquireInteger64(struct statement* inquiry, uint64_t specifier,
                                        int64_t* value, int kind);
extern int _FortranAioEndIoStatement(struct statement* statement);
extern struct statement* _FortranAioBeginExternalFormattedOutput(const char* format,
                                                                 size_t format_len,
                                                                 const void* descriptor, int unit,
                                                                 const char* file, int line);
extern struct statement* _FortranAioBeginExternalFormattedInput(const char* format,
                                                                size_t format_len,
                                                                const void* descriptor, int unit,
                                                                const char* file, int line);
extern void _FortranAioEnableHandlers(struct statement* statement, bool iostat, bool err, bool end,
                                      bool eor, bool iomsg);
extern bool _FortranAioSetAdvance(struct statement* statement, const char* value, size_t len);
extern bool _FortranAioOutputAscii(struct statement* statement, const char* text, size_t len);
extern bool _FortranAioInputAscii(struct statement* statement, char* text, size_t len);

/* NEXTREC as flang names a specifier: its letters as base-26 digits after a 1. */
static uint64_t keyword(const char* letters) {
  uint64_t number = 1;
  for (; *letters != '\0'; ++letters) number = number * 26 + (uint64_t)(*letters - 'A');
  return number;
}

/* Whether the unit is open and not for direct access. */
static bool open_for_records(int unit) {
  static uint64_t next_record_keyword;
  if (next_record_keyword == 0) next_record_keyword = keyword("NEXTREC");
  struct statement* inquiry = _FortranAioBeginInquireUnit(unit, NULL, 0);
  int64_t next_record = -1;
  _FortranAioInquireInteger64(inquiry, next_record_keyword, &next_record, 8);
  return _FortranAioEndIoStatement(inquiry) == 0 && next_record == 0;
}

int bench_flang_put_(const int* unit, const char* ch, size_t ch_len) {
  (void)ch_len;
  if (!open_for_records(*unit)) return 9;
  struct statement* write = _FortranAioBeginExternalFormattedOutput("(A)", 3, NULL, *unit, NULL, 0);
  _FortranAioEnableHandlers(write, true, true, false, false, false);
  _FortranAioSetAdvance(write, "NO", 2);
  _FortranAioOutputAscii(write, ch, 1);
  return _FortranAioEndIoStatement(write);
}

int bench_flang_get_(const int* unit, char* ch, size_t ch_len) {
  (void)ch_len;
  if (!open_for_records(*unit)) return 9;
  struct statement* read = _FortranAioBeginExternalFormattedInput("(A)", 3, NULL, *unit, NULL, 0);
  _FortranAioEnableHandlers(read, true, true, true, true, false);
  _FortranAioSetAdvance(read, "NO", 2);
  _FortranAioInputAscii(read, ch, 1);
  const int iostat = _FortranAioEndIoStatement(read);
  if (iostat != -2) return iostat;
  *ch = '\n';
  return 0;
}

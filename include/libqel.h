/* libqel: service routines for Fortran programs, declared for C and C++
 * callers as a Fortran compiler calls them. Every visible argument is passed
 * by reference; each CHARACTER argument adds its length (size_t, by value)
 * after the visible arguments, in the order of those arguments. The routines
 * read the low 32 bits of each length as a signed number. */
#ifndef LIBQEL_H
#define LIBQEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Path-based file operations. Each returns 0 or an error number (also in
 * errno); chmod_ returns the wait status of /bin/chmod; getcwd_ returns -1
 * when dirname is shorter than the path; rename_ returns 1021 for an empty
 * name. */
int32_t access_(const char* name, const char* mode, size_t name_len,
                size_t mode_len);
int32_t chdir_(const char* dirname, size_t dirname_len);
int32_t chmod_(const char* name, const char* mode, size_t name_len,
               size_t mode_len);
int32_t getcwd_(char* dirname, size_t dirname_len);
int32_t link_(const char* existing, const char* new_name, size_t existing_len,
              size_t new_len);
int32_t symlnk_(const char* target, const char* linkname, size_t target_len,
                size_t linkname_len);
int32_t rename_(const char* from, const char* to, size_t from_len,
                size_t to_len);
int32_t unlink_(const char* name, size_t name_len);

/* File status arrays (thirteen elements) by name and by unit. */

/* Unit character streams and positioning. The character routines return 0,
 * -1 at end of file (fgetc_, getc_) or an error number; getc_ stores the
 * byte 255 into ch on end of file and read errors. ftell_ and ftello64_
 * return the logical position or minus an error number. */
int32_t fgetc_(const int32_t* lunit, char* ch, size_t ch_len);
int32_t getc_(char* ch, size_t ch_len);
int32_t fputc_(const int32_t* lunit, const char* ch, size_t ch_len);
int32_t putc_(const char* ch, size_t ch_len);
int32_t flush_(const int32_t* lunit);
int32_t fseek_(const int32_t* lunit, const int32_t* offset, const int32_t* from);
int32_t fseeko64_(const int32_t* lunit, const int64_t* offset, const int32_t* from);
int32_t ftell_(const int32_t* lunit);
int64_t ftello64_(const int32_t* lunit);

/* Error reporting. */

/* Unit handles and terminal queries, I/O error handlers. */

/* REAL*16 as the host's Fortran compiler has it: long double where that is
 * wider than the x87 format, else IEEE quadruple (__float128, libquadmath). */
#if __LDBL_MANT_DIG__ > 64
typedef long double qel_real16;
#else
typedef __float128 qel_real16;
#endif

/* Special functions. */
qel_real16 qerf_(const qel_real16* x);
qel_real16 qerfc_(const qel_real16* x);

#ifdef __cplusplus
}
#endif

#endif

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

/* File status arrays (thirteen elements) by name and by unit. Each returns
 * 0 or an error number (also in errno); statb is written only on success.
 * The 32-bit forms fail with EOVERFLOW for a field that does not fit. */
int32_t stat_(const char* name, int32_t* statb, size_t name_len);
int32_t lstat_(const char* name, int32_t* statb, size_t name_len);
int32_t fstat_(const int32_t* lunit, int32_t* statb);
int32_t stat64_(const char* name, int64_t* statb, size_t name_len);
int32_t lstat64_(const char* name, int64_t* statb, size_t name_len);
int32_t fstat64_(const int32_t* lunit, int64_t* statb);

/* Process control. exit_ and abort_ finish the units first and do not
 * return; fork_ and system_ flush every unit first. fork_ and wait_ return
 * minus an error number on failure, kill_ an error number. system_ and sh_
 * return the shell's wait status (127 x 256 when it cannot run) or -1;
 * system_ gives -1021 for an empty command. alarm_ installs proc itself as
 * the SIGALRM handler, called with the signal number by value. */
void abort_(void);
void exit_(const int32_t* status);
int32_t fork_(void);
int32_t wait_(int32_t* status);
int32_t kill_(const int32_t* pid, const int32_t* signum);
int32_t sleep_(const int32_t* itime);
int32_t alarm_(const int32_t* time, void (*proc)(int));
int32_t system_(const char* string, size_t string_len);
int32_t sh_(const char* string, size_t string_len);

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

/* Error reporting. None of them changes errno. gerror_ blank-pads the text
 * of errno into string (string = gerror() arrives the same way); perror_
 * writes string less its trailing blanks but one, the text and a newline to
 * descriptor 2. */
int32_t ierrno_(void);
void gerror_(char* string, size_t string_len);
void perror_(const char* string, size_t string_len);

/* Unit handles and terminal queries, I/O error handlers. getfd_ returns
 * the unit's descriptor and getfilep_ its stdio stream (made on its
 * descriptor when it has none) as an address; both return -1 on failure.
 * isatty_ returns 1 or 0; ttynam_ fills result with the terminal's name,
 * blank-padded, or with blanks. */
int32_t getfd_(const int32_t* lunit);
intptr_t getfilep_(const int32_t* lunit);
int32_t isatty_(const int32_t* lunit);
void ttynam_(char* result, size_t result_len, const int32_t* lunit);

/* The procedures of the Fortran module vel_io_handlers under gfortran's
 * names; "vel_io_handlers.set_io_err_handler_" and
 * "vel_io_handlers.get_io_err_handler_" are the same procedures. status
 * gets 0 or an error number; handler of the get procedure is written only
 * when status is 0. */
void __vel_io_handlers_MOD_set_io_err_handler(const int64_t* unit,
                                              void (*handler)(void),
                                              int32_t* status);
void __vel_io_handlers_MOD_get_io_err_handler(const int64_t* unit,
                                              intptr_t* handler,
                                              int32_t* status);

/* Calendar strings, stamps and broken-down time arrays. */
/* Times are seconds since the epoch, in the local zone except for the
 * gmtime forms. time_ returns -1 (errno EOVERFLOW) once now no longer fits 32
 * bits. The CHARACTER functions ctime_ and ctime64_ take their result buffer
 * and its length first; a result shorter than 24 is left unchanged with a
 * message on standard error. ctime64_ gives 24 asterisks, ltime64_ and
 * gmtime64_ nine times -1, for a value outside 0 to 2147483647. fdate_
 * serves both CALL fdate(string) and string = fdate(). date_ stores the 9
 * characters dd-Mon-yy (fewer into a shorter variable) and warns once per
 * process on standard error. */
int32_t time_(void);
void ctime_(char* result, size_t result_len, const int32_t* stime);
void ctime64_(char* result, size_t result_len, const int64_t* stime);
void fdate_(char* string, size_t string_len);
void date_(char* buf, size_t buf_len);
void idate_(int32_t iarray[3]);
void itime_(int32_t iarray[3]);
void ltime_(const int32_t* stime, int32_t tarray[9]);
void gmtime_(const int32_t* stime, int32_t tarray[9]);
void ltime64_(const int64_t* stime, int32_t tarray[9]);
void gmtime64_(const int64_t* stime, int32_t tarray[9]);

/* Elapsed, processor and high-resolution time. */

/* dtime_ and etime_ fill tarray with user and system seconds and return
 * their sum, or -1.0 when the reading failed: dtime_ since its previous
 * call, etime_ since the process started. When PARALLEL or OMP_NUM_THREADS
 * held a positive count at its first call, etime_ gives wall-clock seconds
 * since the program started in tarray[0] and 0.0 in tarray[1]. secnds_
 * returns local seconds since midnight less origin. gethrtime_ and
 * gethrvtime_ return nanoseconds of monotonic real time and of the calling
 * thread's processor time. */
float dtime_(float* tarray);
float etime_(float* tarray);
float secnds_(const float* origin);
int64_t gethrtime_(void);
int64_t gethrvtime_(void);

/* Bit manipulation. */
/* Bits are numbered from 0, the least significant. A bit number outside 0
 * to 31 (15 for bitest_, 63 for bktest_) makes the tests false and leaves
 * the word unchanged, except in ibset_, which sets bit (n modulo 32). Note
 * the argument orders: bic_, bis_, setbit_ and bit_ take the bit number
 * first. LOGICAL results are 1 or 0. ibits_ returns word for a len over 31
 * and otherwise takes pos and len modulo 32, filling with the sign bit;
 * ishft_ is a logical shift giving 0 for a count beyond 31; ishftc_ rotates
 * the low size bits (the whole word for a size over 31) and returns word
 * unchanged for a count it cannot apply; mvbits_ clips the field to both
 * words and copies nothing for a negative position. */
void bic_(const int32_t* n, int32_t* word);
void bis_(const int32_t* n, int32_t* word);
void setbit_(const int32_t* n, int32_t* word, const int32_t* state);
int32_t bit_(const int32_t* n, const int32_t* word);
int32_t btest_(const int32_t* word, const int32_t* n);
int32_t bjtest_(const int32_t* word, const int32_t* n);
int16_t bitest_(const int16_t* word, const int16_t* n);
int64_t bktest_(const int64_t* word, const int64_t* n);
int32_t ibclr_(const int32_t* word, const int32_t* n);
int32_t jibclr_(const int32_t* word, const int32_t* n);
int32_t ibset_(const int32_t* word, const int32_t* n);
int32_t iand_(const int32_t* a, const int32_t* b);
int32_t jiand_(const int32_t* a, const int32_t* b);
int32_t ior_(const int32_t* a, const int32_t* b);
int32_t ieor_(const int32_t* a, const int32_t* b);
int32_t not_(const int32_t* a);
int32_t ibits_(const int32_t* word, const int32_t* pos, const int32_t* len);
int32_t ishft_(const int32_t* word, const int32_t* shift);
int32_t ishftc_(const int32_t* word, const int32_t* shift, const int32_t* size);
void mvbits_(const int32_t* from, const int32_t* frompos, const int32_t* len, int32_t* to,
             const int32_t* topos);

/* Conversions, range constants and special functions. */

/* loc_ returns the address of its argument (never read) as a pointer-width
 * integer (INTEGER*8 on a 64-bit host). short_ keeps the low 16 bits of
 * value; long_ sign-extends. The range functions return the largest finite
 * and smallest normalised single and double values and the largest INTEGER.
 * erf_ and erfc_ compute in double precision and round to single; the
 * single-precision Bessel functions compute in single precision. */
intptr_t loc_(const void* variable);
int32_t long_(const int16_t* value);
int16_t short_(const int32_t* value);
float flmax_(void);
float flmin_(void);
double dflmax_(void);
double dflmin_(void);
int32_t inmax_(void);
float besj0_(const float* x);
float besj1_(const float* x);
float besjn_(const int32_t* n, const float* x);
float besy0_(const float* x);
float besy1_(const float* x);
float besyn_(const int32_t* n, const float* x);
double dbesj0_(const double* x);
double dbesj1_(const double* x);
double dbesjn_(const int32_t* n, const double* x);
double dbesy0_(const double* x);
double dbesy1_(const double* x);
double dbesyn_(const int32_t* n, const double* x);
float erf_(const float* x);
float erfc_(const float* x);
double derf_(const double* x);
double derfc_(const double* x);

/* Character search and compare helpers. */
/* A blank is the byte 32 only; positions count from 1. lnblnk_ gives the
 * position of the last non-blank, or 0. rindex_ gives the start of the last
 * occurrence of all of substring (trailing blanks included), 0 when there is
 * none, the string's length + 1 for an empty substring. ef1asc_ writes
 * destination_len rounded up to a multiple of 4 bytes: the source, cut or
 * padded with blanks. ef1cmc_ compares as if the shorter area were padded with
 * blanks: first minus second deciding byte (unsigned), 0 when equal. A length
 * of 0 or less counts as empty. */
int32_t lnblnk_(const char* string, size_t string_len);
int32_t rindex_(const char* string, const char* substring, size_t string_len,
                size_t substring_len);
void ef1asc_(void* destination, const int32_t* destination_len, const void* source,
             const int32_t* source_len);
int32_t ef1cmc_(const void* first, const int32_t* first_len, const void* second,
                const int32_t* second_len);

/* Random numbers. */
/* irand_, rand_ and drand_ share one sequence: a flag of 0, or none (a null
 * pointer), takes its next value; any other flag restarts it from that seed.
 * irand_ gives 0 to 2147483647, rand_ and drand_ that over 2147483647.0 (1.0
 * included). ran_ is independent: seed = 69069 * seed + 1, and the result is
 * the new seed's top 24 bits (unsigned) over 2**24. */
int32_t irand_(const int32_t* flag);
float rand_(const int32_t* flag);
double drand_(const int32_t* flag);
float ran_(int32_t* seed);

/* Memory and sorting. Addresses are pointer-width integers (INTEGER*8 on a
 * 64-bit host, INTEGER on a 32-bit one); malloc64_ returns an INTEGER*8
 * whatever the host. Each allocation gives 0 for a negative size; where
 * pointers are 32 bits wide the INTEGER*8 sizes stop at 2^31 - 1, and free64_,
 * free64i_ and qsort64_ use the low halves of their arguments. The sorts call
 * compar with two elements by reference and sort nothing for a negative len
 * or isize. */
intptr_t malloc_(const int32_t* size);
intptr_t malloc32i_(const int32_t* size);
intptr_t malloc16i_(const int16_t* size);
intptr_t malloc8i_(const int8_t* size);
intptr_t malloc64i_(const int64_t* size);
int64_t malloc64_(const int64_t* size);
void free_(const intptr_t* address);
void free32_(const intptr_t* address);
void freep_(const intptr_t* address);
void free64_(const int64_t* address);
void free64i_(const int64_t* address);
void qsort_(void* array, const int32_t* len, const int32_t* isize,
            int32_t (*compar)(const void*, const void*));
void qsort64_(void* array, const int64_t* len, const int64_t* isize,
              int32_t (*compar)(const void*, const void*));

/* OpenMP routines. */

/* In a process that has an OpenMP runtime (a program built with -fopenmp),
 * each routine calls the runtime's routine of the same name, found on the
 * first call. Without one they are the routines of a program that runs on
 * one thread: LOGICAL results are 1 or 0, the setters do not read their
 * argument, and the lock variable is 0 (not initialised), -1 (free) or 1
 * (set); a lock used in a state that forbids the operation ends the
 * process with a run-time error report and abort. */
int32_t omp_get_num_threads_(void);
int32_t omp_get_max_threads_(void);
int32_t omp_get_thread_num_(void);
int32_t omp_get_num_procs_(void);
int32_t omp_in_parallel_(void);
int32_t omp_get_dynamic_(void);
int32_t omp_get_nested_(void);
void omp_set_num_threads_(const int32_t* threads);
void omp_set_dynamic_(const int32_t* enabled);
void omp_set_nested_(const int32_t* enabled);
void omp_init_lock_(int32_t* lock);
void omp_destroy_lock_(int32_t* lock);
void omp_set_lock_(int32_t* lock);
void omp_unset_lock_(int32_t* lock);
int32_t omp_test_lock_(int32_t* lock);

/* Process environment queries and signal dispatch. CHARACTER results are
 * blank-padded and cut at the variable's length; a value that cannot be had
 * comes back as blanks. hostnm_ returns 0 or an error number. signal_
 * installs proc for signum when flag is negative, else hands flag to the host
 * as the disposition (0 default, 1 ignore); it returns the previous handling
 * (the earlier procedure, 0, 1, another handler's address, or -1 when the
 * host refused), or minus EINVAL for a number outside 0 to 45. The result is
 * as wide as a pointer. */
void getarg_(const int32_t* k, char* arg, size_t arg_len);
int32_t iargc_(void);
void getenv_(const char* ename, char* evalue, size_t ename_len, size_t evalue_len);
void __getenv_(const char* ename, char* evalue, size_t ename_len, size_t evalue_len);
void getlog_(char* name, size_t name_len);
int32_t hostnm_(char* name, size_t name_len);
int32_t getpid_(void);
int32_t getuid_(void);
int32_t getgid_(void);
intptr_t signal_(const int32_t* signum, void (*proc)(int32_t* signum),
                 const int32_t* flag);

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

/* libqel_gfortran.a: what a program that gfortran links statically
 * (-static) needs for libqel.a to reach its units. There the dynamic linker
 * finds none of libgfortran's entry points, and a weak reference would not
 * bring them into the program: these strong ones do, and libqel reads them
 * from this list. Linked into gfortran programs only (a C program has no
 * libgfortran), pulled in by its name: -Wl,--undefined=qel_linked_gfortran_entries. */
#include <pthread.h>
#include <stddef.h>

struct qel_linked_entry {
  const char* name;
  void (*address)(void);
};

/* Declared as they are called: libqel casts each back to its own type. */
void _gfortran_fnum_i4(void);
void _gfortran_fgetc(void);
void _gfortran_fputc(void);
void _gfortran_flush_i4(void);
void _gfortran_fseek_sub(void);
void _gfortran_ftell(void);

const struct qel_linked_entry qel_linked_gfortran_entries[] = {
    {"_gfortran_fnum_i4", _gfortran_fnum_i4},
    {"_gfortran_fgetc", _gfortran_fgetc},
    {"_gfortran_fputc", _gfortran_fputc},
    {"_gfortran_flush_i4", _gfortran_flush_i4},
    {"_gfortran_fseek_sub", _gfortran_fseek_sub},
    {"_gfortran_ftell", _gfortran_ftell},
    {NULL, NULL}};

/* libgfortran destroys a unit's lock at exit through a weak reference,
 * which a static link leaves null unless something else brings the C
 * library's function in: a threaded program (OpenMP) then crashes at its
 * end. */
int (*const qel_gfortran_keeps_mutex_destroy)(pthread_mutex_t*) = pthread_mutex_destroy;

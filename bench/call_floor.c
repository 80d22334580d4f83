/* The floor of an external character routine, in a shared library as the
 * library's routines are: it only hands back the next byte of a buffer, so
 * a Fortran caller pays the call through the PLT and nothing else. And the
 * floor of an external TIME, at the end. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static char* floor_buffer;
static int64_t floor_size, floor_next;

int bench_floor_open(const char* path) {
  FILE* file = fopen(path, "r");
  if (file == NULL) return 1;
  fseek(file, 0, SEEK_END);
  floor_size = ftell(file);
  rewind(file);
  floor_buffer = malloc((size_t)floor_size);
  int status = floor_buffer == NULL ||
               fread(floor_buffer, 1, (size_t)floor_size, file) != (size_t)floor_size;
  fclose(file);
  floor_next = 0;
  return status;
}

int32_t floor_getc_(const int32_t* unit, char* ch, size_t ch_len) {
  (void)unit;
  (void)ch_len;
  if (floor_next == floor_size) return -1;
  *ch = floor_buffer[floor_next++];
  return 0;
}

void bench_floor_close(void) { free(floor_buffer); }

/* Writing: each byte goes into a small ring, as cheaply as a byte can go. */
static char put_ring[4096];
static size_t put_next;

void bench_floor_put_reset(void) { put_next = 0; }

int32_t floor_putc_(const int32_t* unit, const char* ch, size_t ch_len) {
  (void)unit;
  (void)ch_len;
  put_ring[put_next++ & (sizeof put_ring - 1)] = *ch;
  return 0;
}

/* The least an external TIME can do: the C library's time and the check
 * that the seconds still fit the 32-bit result, called from Fortran as
 * time_ is. */
int32_t floor_time_(void) {
  const time_t now = time(NULL);
  return now > INT32_MAX ? -1 : (int32_t)now;
}

/* The C side of the benchmarks: a clock, the test file, the C loops that the
 * library's routines are measured against, and the time zone. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

int64_t bench_clock_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

/* A file of size bytes of printable text in lines of 64. */
int bench_make_file(const char* path, int64_t size) {
  FILE* file = fopen(path, "w");
  if (file == NULL) return 1;
  for (int64_t i = 0; i < size; ++i)
    putc_unlocked(i % 64 == 63 ? '\n' : 'a' + (int)(i % 26), file);
  return fclose(file) == 0 ? 0 : 1;
}

/* Sum of the bytes of the file, read with getc_unlocked. */
int64_t bench_c_getc_sum(const char* path) {
  FILE* file = fopen(path, "r");
  if (file == NULL) return -1;
  int64_t sum = 0;
  int byte;
  while ((byte = getc_unlocked(file)) != EOF) sum += byte;
  fclose(file);
  return sum;
}

/* Writes size bytes with putc_unlocked. */
int bench_c_putc(const char* path, int64_t size) {
  FILE* file = fopen(path, "w");
  if (file == NULL) return 1;
  for (int64_t i = 0; i < size; ++i) putc_unlocked('a' + (int)(i % 26), file);
  return fclose(file) == 0 ? 0 : 1;
}


void bench_remove(const char* path) { unlink(path); }

/* TZ set to zone, or unset when zone is empty; tzset, since gfortran's time
 * intrinsics read the zone only when the C library is told to. */
void bench_set_zone(const char* zone) {
  if (zone[0] == '\0')
    unsetenv("TZ");
  else
    setenv("TZ", zone, 1);
  tzset();
}

/* Raises the descriptor limit as far as allowed; the new limit. */
int64_t bench_raise_descriptor_limit(void) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return (int64_t)limit.rlim_cur;
}

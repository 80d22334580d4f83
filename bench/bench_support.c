/* The C side of the benchmarks: a clock, the test file, the C loops that the
 * library's routines are measured against, the time zone, the environment
 * and a timed dlopen. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
  for (int64_t i = 0; i < size; ++i) putc_unlocked(i % 64 == 63 ? '\n' : 'a' + (int)(i % 26), file);
  return fclose(file) == 0 ? 0 : 1;
}

/* Sum of the bytes of the file, read with getc_unlocked, or with getc
 * (locking nonzero), which in a process that has started a thread takes the
 * stream's lock for each character. */
int64_t bench_c_getc_sum(const char* path, int locking) {
  FILE* file = fopen(path, "r");
  if (file == NULL) return -1;
  int64_t sum = 0;
  int byte;
  while ((byte = locking ? getc(file) : getc_unlocked(file)) != EOF) sum += byte;
  fclose(file);
  return sum;
}

/* Writes size bytes with putc_unlocked, or with putc (locking nonzero). */
int bench_c_putc(const char* path, int64_t size, int locking) {
  FILE* file = fopen(path, "w");
  if (file == NULL) return 1;
  for (int64_t i = 0; i < size; ++i) {
    const int byte = 'a' + (int)(i % 26);
    if (locking)
      putc(byte, file);
    else
      putc_unlocked(byte, file);
  }
  return fclose(file) == 0 ? 0 : 1;
}

static void* no_work(void* argument) { return argument; }

/* Starts a thread and waits for its end: from then on the process counts
 * as one with several threads. 0, or 1 when no thread could start. */
int bench_start_thread(void) {
  pthread_t thread;
  if (pthread_create(&thread, NULL, no_work, NULL) != 0) return 1;
  return pthread_join(thread, NULL) == 0 ? 0 : 1;
}

void bench_remove(const char* path) { unlink(path); }

/* The type bits of what descriptor fd stands for (a flush's look at it). */
int bench_file_type(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? (int)(status.st_mode & S_IFMT) : -1;
}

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

/* Microseconds that dlopen of path with RTLD_NOW takes, or -1 when it fails. */
double bench_dlopen_us(const char* path) {
  const int64_t start = bench_clock_ns();
  void* library = dlopen(path, RTLD_NOW);
  const int64_t end = bench_clock_ns();
  if (library == NULL) return -1;
  return (double)(end - start) * 1e-3;
}

/* The C peer of getenv_: getenv of a NUL-terminated name and the copy of
 * its value into a blank-padded variable of length bytes, calls times.
 * The sum of the first bytes copied. */
int64_t bench_c_getenv_copy(const char* name, char* variable, int64_t length, int64_t calls) {
  int64_t sum = 0;
  for (int64_t i = 0; i < calls; ++i) {
    const char* value = getenv(name);
    size_t copied = value == NULL ? 0 : strnlen(value, (size_t)length);
    if (copied > 0) memcpy(variable, value, copied);
    memset(variable + copied, ' ', (size_t)length - copied);
    sum += variable[0];
  }
  return sum;
}

/* The C peer of time_: time(NULL), calls times; the sum of the results. */
int64_t bench_c_time(int64_t calls) {
  int64_t sum = 0;
  for (int64_t i = 0; i < calls; ++i) sum += (int64_t)time(NULL);
  return sum;
}

/* Sets name to value in the environment (at its end when new). */
void bench_set_environment(const char* name, const char* value) { setenv(name, value, 1); }

/* What libqel costs a program that starts: an empty gfortran program linked
 * with it beside the same program without it, and dlopen of libqel.so.1 in
 * a gfortran host beside dlopen of a small C library there, with the
 * dynamic linker's own counts (LD_DEBUG=statistics). Medians of runs
 * interleaved on one processor.
 *   bench_start_up [runs] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
int64_t bench_clock_ns(void);

/* Runs argv to its end; what it writes to descriptor captured (when text is
 * not null) goes into text, its standard output else to /dev/null. Nanoseconds from spawn to its
 * end, or -1. */
static int64_t run(char* const argv[], char* const env[], int captured, char* text, size_t size) {
  int ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (text != NULL) {
    if (pipe(ends) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, ends[1], captured);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    if (captured != 1) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  const int64_t start = bench_clock_ns();
  pid_t child;
  const int failed = posix_spawn(&child, argv[0], &actions, NULL, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  if (text != NULL) {
    close(ends[1]);
    size_t length = 0;
    ssize_t got;
    while (!failed && length + 1 < size &&
           (got = read(ends[0], text + length, size - 1 - length)) > 0)
      length += (size_t)got;
    text[length] = '\0';
    close(ends[0]);
  }
  if (failed) return -1;
  int status;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return bench_clock_ns() - start;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, by_value);
  return values[count / 2];
}

/* The dynamic linker's counts for one run of argv. */
struct loader_counts {
  long relocations, relative, from_cache, final_relocations;
};

static long count_after(const char* line, const char* key) {
  const char* found = strstr(line, key);
  return found == NULL ? -1 : strtol(found + strlen(key), NULL, 10);
}

static struct loader_counts loader_counts(char* const argv[]) {
  static char text[1 << 16];
  struct loader_counts counts = {-1, -1, -1, -1};
  int size = 0;
  while (environ[size] != NULL) ++size;
  char** env = calloc((size_t)size + 2, sizeof *env);
  if (env == NULL) return counts;
  memcpy(env, environ, (size_t)size * sizeof *env);
  env[size] = "LD_DEBUG=statistics";
  if (run(argv, env, 2, text, sizeof text) < 0) text[0] = '\0';
  free(env);
  /* Each line is "pid: text"; the first block is at start-up, the last at exit. */
  for (char* line = strtok(text, "\n"); line != NULL; line = strtok(NULL, "\n")) {
    long value;
    if ((value = count_after(line, "final number of relocations:")) >= 0)
      counts.final_relocations = value;
    else if (strstr(line, "final ") != NULL)
      continue;
    else if ((value = count_after(line, "number of relocations from cache:")) >= 0)
      counts.from_cache = value;
    else if ((value = count_after(line, "number of relative relocations:")) >= 0)
      counts.relative = value;
    else if ((value = count_after(line, "number of relocations:")) >= 0)
      counts.relocations = value;
  }
  return counts;
}

static void print_counts(const char* what, struct loader_counts counts) {
  printf("%48s %11ld %9ld %10ld %9ld\n", what, counts.relocations, counts.relative,
         counts.from_cache, counts.final_relocations);
}

static void ratio(const char* what, double value, const char* target, int met) {
  printf("  %32s %8.2f  (%s) %s\n", what, value, target, met ? "met" : "MISS");
}

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 300;
  if (runs <= 0) return 2;
  /* One processor for every run, the one this process is on. */
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  char* without[] = {QEL_EMPTY_WITHOUT, NULL};
  char* with[] = {QEL_EMPTY_WITH, NULL};
  char* open_library[] = {QEL_DLOPEN_HOST, QEL_LIBRARY, NULL};
  char* open_peer[] = {QEL_DLOPEN_HOST, QEL_FLOOR_LIBRARY, NULL};
  double* times = malloc(4 * (size_t)runs * sizeof *times);
  if (times == NULL) return 1;
  double *t_without = times, *t_with = times + runs, *t_library = times + 2 * runs,
         *t_peer = times + 3 * runs;
  char printed[64];
  for (int i = 0; i < runs; ++i) {
    const int64_t a = run(without, environ, 0, NULL, 0);
    const int64_t b = run(with, environ, 0, NULL, 0);
    if (a < 0 || b < 0) return 1;
    t_without[i] = (double)a * 1e-3;
    t_with[i] = (double)b * 1e-3;
    if (run(open_library, environ, 1, printed, sizeof printed) < 0) return 1;
    t_library[i] = atof(printed);
    if (run(open_peer, environ, 1, printed, sizeof printed) < 0) return 1;
    t_peer[i] = atof(printed);
  }
  const double m_without = median(t_without, runs), m_with = median(t_with, runs);
  const double m_library = median(t_library, runs), m_peer = median(t_peer, runs);

  printf("start-up of an empty gfortran program (median of %d interleaved runs, microseconds)\n",
         runs);
  printf("%48s %9.1f\n", "without libqel", m_without);
  printf("%48s %9.1f\n", "linked with libqel", m_with);
  printf("dlopen with RTLD_NOW in a gfortran host (median of %d runs, microseconds)\n", runs);
  printf("%48s %9.1f\n", "libqel.so.1 (and libqelrt.so.1)", m_library);
  printf("%48s %9.1f\n", "a small C library", m_peer);
  printf("the dynamic linker's counts (LD_DEBUG=statistics)\n");
  printf("%48s %11s %9s %10s %9s\n", "", "relocations", "relative", "from cache", "at exit");
  print_counts("empty program without libqel", loader_counts(without));
  print_counts("empty program linked with libqel", loader_counts(with));
  print_counts("gfortran host, dlopen of libqel.so.1", loader_counts(open_library));
  print_counts("gfortran host, dlopen of a small C library", loader_counts(open_peer));
  printf("ratios\n");
  ratio("start-up with / without libqel", m_with / m_without, "at most 1.2",
        m_with / m_without <= 1.2);
  ratio("dlopen of libqel.so.1, ms", m_library * 1e-3, "at most 0.3", m_library * 1e-3 <= 0.3);
  free(times);
  return 0;
}

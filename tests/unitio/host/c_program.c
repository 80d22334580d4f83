/* A C program, without any Fortran runtime, that calls the library: its
 * standard streams are the library's units 0, 5 and 6. The first call is a
 * flush point, before anything has initialised the library's runtime. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

int32_t system_(const char* string, size_t string_len);
int32_t fork_(void);
int32_t wait_(int32_t* status);
int32_t fputc_(const int32_t* lunit, const char* ch, size_t ch_len);
int32_t getfd_(const int32_t* lunit);
void exit_(const int32_t* status);

static int32_t run(const char* command) { return system_(command, strlen(command)); }

int main(void) {
  printf("before the first call\n");
  if (run("echo from system") != 0) return 10;
  const int32_t output_unit = 6, closed_unit = 12;
  for (const char* ch = "X\n"; *ch != '\0'; ++ch)
    if (fputc_(&output_unit, ch, 1) != 0) return 11;
  printf("after fputc\n");
  /* Leaves errno alone for a unit that is not open. */
  errno = 4321;
  if (getfd_(&closed_unit) != -1 || errno != 4321) return 12;
  const int32_t child = fork_();
  if (child < 0) return 13;
  if (child == 0) {
    printf("from the child\n");
    const int32_t done = 0;
    exit_(&done);
  }
  int32_t status = -1;
  if (wait_(&status) != child || status != 0) return 14;
  printf("end");
  return 0;
}

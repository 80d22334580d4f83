/* A C user's program linked statically with plain libqel.a: no Fortran
 * runtime, our own preconnected unit 6. */
#include <libqel.h>
#include <stdio.h>

int main(void) {
  char here[256];
  const int32_t unit = 6;
  if (getcwd_(here, sizeof here) != 0) return 1;
  if (fputc_(&unit, "l", 1) != 0 || flush_(&unit) != 0) return 2;
  puts("ibqel serves its user");
  return 0;
}

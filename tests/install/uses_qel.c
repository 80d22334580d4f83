/* A C user's program: a routine called as Fortran calls it. */
#include <libqel.h>
#include <stdio.h>

int main(void) {
  char here[256];
  if (getcwd_(here, sizeof here) != 0) return 1;
  puts("libqel serves its user");
  return 0;
}

# Whether glibc's private stdio internals exist as runtime/internal/qelrt/
# glibc_stdio.h uses them: the header's glibc branches are built and linked.
# QEL_GLIBC_STDIO_INTERNALS is 1 when they build and
# QEL_USE_GLIBC_STDIO_INTERNALS lets them be used, else 0; the header's
# portable branches serve then.
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_INCLUDES ${QEL_SOURCE_DIR}/runtime/internal)
check_cxx_source_compiles([[
#define QEL_HAVE_GLIBC_STDIO_INTERNALS 1
#include "qelrt/glibc_stdio.h"
int main() {
  char byte = 0;
  return qelrt::take_buffered_byte(stdin, &byte) + qelrt::still_open_stream(stdin, 0) +
         qelrt::set_custom_stream_descriptor(stdin, 0);
}
]] QEL_HAVE_GLIBC_STDIO_INTERNALS_CHECK)
unset(CMAKE_REQUIRED_INCLUDES)

option(QEL_USE_GLIBC_STDIO_INTERNALS
       "Use glibc's stdio internals where the host has them (else portable code)" ON)
if(QEL_HAVE_GLIBC_STDIO_INTERNALS_CHECK AND QEL_USE_GLIBC_STDIO_INTERNALS)
  set(QEL_GLIBC_STDIO_INTERNALS 1)
else()
  set(QEL_GLIBC_STDIO_INTERNALS 0)
endif()

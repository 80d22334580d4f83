# Whether glibc's private stdio internals exist as runtime/internal/qelrt/
# glibc_stdio.h uses them: the read buffer's pointers and the descriptor of
# a FILE, and the walk over the open streams. QEL_GLIBC_STDIO_INTERNALS is 1
# when they do and QEL_USE_GLIBC_STDIO_INTERNALS lets them be used, else 0;
# the header's portable branches serve then.
include(CheckCXXSourceCompiles)

check_cxx_source_compiles([[
#include <cstdio>
extern "C" {
std::FILE* _IO_iter_begin() noexcept;
std::FILE* _IO_iter_end() noexcept;
std::FILE* _IO_iter_next(std::FILE* iterator) noexcept;
std::FILE* _IO_iter_file(std::FILE* iterator) noexcept;
void _IO_list_lock() noexcept;
void _IO_list_unlock() noexcept;
}
int main() {
  std::FILE* stream = stdin;
  int found = 0;
  _IO_list_lock();
  for (std::FILE* at = _IO_iter_begin(); at != _IO_iter_end(); at = _IO_iter_next(at))
    found += _IO_iter_file(at) == stream;
  _IO_list_unlock();
  char* read = stream->_IO_read_ptr;
  stream->_fileno = fileno_unlocked(stream);
  return found + (read < stream->_IO_read_end);
}
]] QEL_HAVE_GLIBC_STDIO_INTERNALS_CHECK)

option(QEL_USE_GLIBC_STDIO_INTERNALS
       "Use glibc's stdio internals where the host has them (else portable code)" ON)
if(QEL_HAVE_GLIBC_STDIO_INTERNALS_CHECK AND QEL_USE_GLIBC_STDIO_INTERNALS)
  set(QEL_GLIBC_STDIO_INTERNALS 1)
else()
  set(QEL_GLIBC_STDIO_INTERNALS 0)
endif()

// What both libraries take from glibc's private stdio internals, each
// behind one small function with a portable branch that gives the same
// answers, only slower or with less knowledge. The build sets
// QEL_HAVE_GLIBC_STDIO_INTERNALS to 1 when the internals exist as used here
// (cmake/QelGlibcStdio.cmake checks them), else to 0.
#pragma once

#include <cstdio>

#ifndef QEL_HAVE_GLIBC_STDIO_INTERNALS
#error "QEL_HAVE_GLIBC_STDIO_INTERNALS is set by the build"
#endif

#if QEL_HAVE_GLIBC_STDIO_INTERNALS
// glibc's walk over its open streams (exported, not declared in its headers).
extern "C" {
std::FILE* _IO_iter_begin() noexcept;
std::FILE* _IO_iter_end() noexcept;
std::FILE* _IO_iter_next(std::FILE* iterator) noexcept;
std::FILE* _IO_iter_file(std::FILE* iterator) noexcept;
void _IO_list_lock() noexcept;
void _IO_list_unlock() noexcept;
}
#endif

namespace qelrt {

// Takes the next byte of stream's read buffer into byte, as getc takes one
// that needs no refill: true when the buffer had one. The portable branch
// never takes one, and the caller's getc_unlocked reads the byte instead.
// The caller holds the stream's lock (or is its only user).
inline bool take_buffered_byte(std::FILE* stream, char* byte) {
#if QEL_HAVE_GLIBC_STDIO_INTERNALS
  if (stream->_IO_read_ptr < stream->_IO_read_end) [[likely]] {
    *byte = *stream->_IO_read_ptr++;
    return true;
  }
#else
  (void)stream;
  (void)byte;
#endif
  return false;
}

// Whether stream, made on descriptor, may still be used: its caller may have
// closed it, and another stream may have taken its memory since. stream is
// only looked at when it is open. errno is left as it was.
// - With glibc's internals: stream is one of the process's open streams and
//   its descriptor is descriptor. A stream closed since is never taken for
//   open, whatever became of its descriptor; a new stream on the same
//   descriptor at the same address is taken for the old one.
// - Portable: never. Nothing else tells a stream closed since from an open
//   one (an open descriptor does not: its number may have been opened again),
//   and a stream taken for open after its caller closed it would be used
//   after it was freed; the caller makes a new one instead.
inline bool still_open_stream(std::FILE* stream, int descriptor) {
#if QEL_HAVE_GLIBC_STDIO_INTERNALS
  bool open = false;
  _IO_list_lock();
  for (std::FILE* at = _IO_iter_begin(); at != _IO_iter_end(); at = _IO_iter_next(at)) {
    if (_IO_iter_file(at) == stream) {
      open = fileno_unlocked(stream) == descriptor;
      break;
    }
  }
  _IO_list_unlock();
  return open;
#else
  (void)stream;
  (void)descriptor;
  return false;
#endif
}

// Makes fileno of a custom stream (of fopencookie, which has no descriptor
// in stdio's eyes) give descriptor: true when done. Only for a stream whose
// functions do all its transfers and its closing: glibc's custom streams
// leave the field to fileno. The portable branch cannot, and fileno stays
// -1.
inline bool set_custom_stream_descriptor(std::FILE* stream, int descriptor) {
#if QEL_HAVE_GLIBC_STDIO_INTERNALS
  stream->_fileno = descriptor;
  return true;
#else
  (void)stream;
  (void)descriptor;
  return false;
#endif
}

}  // namespace qelrt

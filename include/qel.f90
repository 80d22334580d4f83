! libqel for Fortran callers: an explicit interface for every routine, so
! that USE qel makes each name a call of the library (never the compiler's
! intrinsic of the same name), and the compiler checks kinds, intents and
! whether a name is a function or a subroutine.
!
! Every kind is written out, so -fdefault-integer-8 changes nothing here: a
! default INTEGER or LOGICAL of such a program no longer matches, and the
! compiler says so; results assigned to wider variables are converted.
! Addresses are c_intptr_t (INTEGER*8 on a 64-bit host, INTEGER on a 32-bit
! one). An argument that a routine leaves alone on some paths is
! INTENT(INOUT), never INTENT(OUT), so its earlier value survives them.
!
! No interface but one carries BIND(C): a CHARACTER argument comes with the
! compiler's own hidden length, which BIND(C) would not pass, and a name
! NAME is called as name_ all the same. The exception is __getenv_, a name
! that Fortran cannot spell.
module qel
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_float, c_int, c_int16_t, &
                                         c_int32_t, c_int64_t, c_int8_t, c_intptr_t, &
                                         c_size_t
  use vel_io_handlers, only: set_io_err_handler, get_io_err_handler
  implicit none
  private :: c_char, c_double, c_float, c_int, c_int16_t, c_int32_t, c_int64_t, c_int8_t, &
             c_intptr_t, c_size_t

  ! A procedure for signal: called with the signal number by reference.
  ! A procedure for alarm: the host calls it itself, with the number by value.
  abstract interface
    subroutine signal_handler(signum)
      import
      integer(c_int32_t), intent(in) :: signum
    end subroutine signal_handler

    subroutine alarm_handler(signum)
      import
      integer(c_int), value :: signum
    end subroutine alarm_handler
  end interface

  ! Path-based file operations: 0 or an error number (chmod: or the wait
  ! status of the program it runs).
  interface
    integer(c_int32_t) function access(name, mode)
      import
      character(len=*), intent(in) :: name, mode
    end function access

    integer(c_int32_t) function chdir(dirname)
      import
      character(len=*), intent(in) :: dirname
    end function chdir

    integer(c_int32_t) function chmod(name, mode)
      import
      character(len=*), intent(in) :: name, mode
    end function chmod

    ! Untouched when the host cannot give the directory.
    integer(c_int32_t) function getcwd(dirname)
      import
      character(len=*), intent(inout) :: dirname
    end function getcwd

    integer(c_int32_t) function link(existing, new)
      import
      character(len=*), intent(in) :: existing, new
    end function link

    integer(c_int32_t) function symlnk(target, linkname)
      import
      character(len=*), intent(in) :: target, linkname
    end function symlnk

    integer(c_int32_t) function rename(from, to)
      import
      character(len=*), intent(in) :: from, to
    end function rename

    integer(c_int32_t) function unlink(name)
      import
      character(len=*), intent(in) :: name
    end function unlink
  end interface

  ! File status arrays, written only on success.
  interface
    integer(c_int32_t) function stat(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int32_t), intent(inout) :: statb(13)
    end function stat

    integer(c_int32_t) function lstat(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int32_t), intent(inout) :: statb(13)
    end function lstat

    integer(c_int32_t) function fstat(lunit, statb)
      import
      integer(c_int32_t), intent(in) :: lunit
      integer(c_int32_t), intent(inout) :: statb(13)
    end function fstat

    integer(c_int32_t) function stat64(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int64_t), intent(inout) :: statb(13)
    end function stat64

    integer(c_int32_t) function lstat64(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int64_t), intent(inout) :: statb(13)
    end function lstat64

    integer(c_int32_t) function fstat64(lunit, statb)
      import
      integer(c_int32_t), intent(in) :: lunit
      integer(c_int64_t), intent(inout) :: statb(13)
    end function fstat64
  end interface

  ! Process environment queries.
  interface
    subroutine getarg(k, arg)
      import
      integer(c_int32_t), intent(in) :: k
      character(len=*), intent(out) :: arg
    end subroutine getarg

    integer(c_int32_t) function iargc()
      import
    end function iargc

    subroutine getenv(ename, evalue)
      import
      character(len=*), intent(in) :: ename
      character(len=*), intent(out) :: evalue
    end subroutine getenv

    ! The same routine under its second exported name, which no Fortran name
    ! can spell: the hidden lengths are written out.
    subroutine getenv_with_lengths(ename, evalue, ename_len, evalue_len) &
        bind(c, name='__getenv_')
      import
      character(kind=c_char), intent(in) :: ename(*)
      character(kind=c_char), intent(out) :: evalue(*)
      integer(c_size_t), value :: ename_len, evalue_len
    end subroutine getenv_with_lengths

    subroutine getlog(name)
      import
      character(len=*), intent(out) :: name
    end subroutine getlog

    ! Untouched when the host cannot give the name.
    integer(c_int32_t) function hostnm(name)
      import
      character(len=*), intent(inout) :: name
    end function hostnm

    integer(c_int32_t) function getpid()
      import
    end function getpid

    integer(c_int32_t) function getuid()
      import
    end function getuid

    integer(c_int32_t) function getgid()
      import
    end function getgid

    ! flag negative installs proc; 0 and 1 restore the default and ignore the
    ! signal (proc is then not used). The previous handling, as an address.
    integer(c_intptr_t) function signal(signum, proc, flag)
      import
      integer(c_int32_t), intent(in) :: signum, flag
      procedure(signal_handler) :: proc
    end function signal
  end interface

  ! Process control.
  interface
    subroutine abort()
    end subroutine abort

    subroutine exit(status)
      import
      integer(c_int32_t), intent(in) :: status
    end subroutine exit

    integer(c_int32_t) function fork()
      import
    end function fork

    ! status is untouched when there is no child to wait for.
    integer(c_int32_t) function wait(status)
      import
      integer(c_int32_t), intent(inout) :: status
    end function wait

    integer(c_int32_t) function kill(pid, signum)
      import
      integer(c_int32_t), intent(in) :: pid, signum
    end function kill

    subroutine sleep(itime)
      import
      integer(c_int32_t), intent(in) :: itime
    end subroutine sleep

    integer(c_int32_t) function alarm(time, proc)
      import
      integer(c_int32_t), intent(in) :: time
      procedure(alarm_handler) :: proc
    end function alarm

    integer(c_int32_t) function system(string)
      import
      character(len=*), intent(in) :: string
    end function system

    integer(c_int32_t) function sh(string)
      import
      character(len=*), intent(in) :: string
    end function sh
  end interface

  ! Unit character streams and positioning. ch is left as it was at end of
  ! file and on most failures.
  interface
    integer(c_int32_t) function fgetc(lunit, ch)
      import
      integer(c_int32_t), intent(in) :: lunit
      character(len=1), intent(inout) :: ch
    end function fgetc

    integer(c_int32_t) function getc(ch)
      import
      character(len=1), intent(inout) :: ch
    end function getc

    integer(c_int32_t) function fputc(lunit, ch)
      import
      integer(c_int32_t), intent(in) :: lunit
      character(len=1), intent(in) :: ch
    end function fputc

    integer(c_int32_t) function putc(ch)
      import
      character(len=1), intent(in) :: ch
    end function putc

    integer(c_int32_t) function flush(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function flush

    integer(c_int32_t) function fseek(lunit, offset, from)
      import
      integer(c_int32_t), intent(in) :: lunit, offset, from
    end function fseek

    integer(c_int32_t) function fseeko64(lunit, offset, from)
      import
      integer(c_int32_t), intent(in) :: lunit, from
      integer(c_int64_t), intent(in) :: offset
    end function fseeko64

    integer(c_int32_t) function ftell(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function ftell

    integer(c_int64_t) function ftello64(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function ftello64
  end interface

  ! Error reporting. An interface makes a name a function or a subroutine:
  ! gerror is CALL gerror(string) here, fdate below string = fdate().
  interface
    integer(c_int32_t) function ierrno()
      import
    end function ierrno

    subroutine gerror(string)
      import
      character(len=*), intent(out) :: string
    end subroutine gerror

    subroutine perror(string)
      import
      character(len=*), intent(in) :: string
    end subroutine perror
  end interface

  ! Unit handles and terminal queries. Linux names its terminals in far
  ! fewer than 64 characters.
  interface
    integer(c_int32_t) function getfd(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function getfd

    integer(c_intptr_t) function getfilep(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function getfilep

    logical(4) function isatty(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function isatty

    character(len=64) function ttynam(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function ttynam
  end interface

  ! Calendar strings, stamps and time arrays. date writes the first 9
  ! characters of buf and leaves the rest.
  interface
    integer(c_int32_t) function time()
      import
    end function time

    character(len=24) function ctime(stime)
      import
      integer(c_int32_t), intent(in) :: stime
    end function ctime

    character(len=24) function ctime64(stime)
      import
      integer(c_int64_t), intent(in) :: stime
    end function ctime64

    character(len=24) function fdate()
    end function fdate

    subroutine date(buf)
      character(len=*), intent(inout) :: buf
    end subroutine date

    subroutine idate(iarray)
      import
      integer(c_int32_t), intent(out) :: iarray(3)
    end subroutine idate

    subroutine itime(iarray)
      import
      integer(c_int32_t), intent(out) :: iarray(3)
    end subroutine itime

    subroutine ltime(stime, tarray)
      import
      integer(c_int32_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine ltime

    subroutine gmtime(stime, tarray)
      import
      integer(c_int32_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine gmtime

    subroutine ltime64(stime, tarray)
      import
      integer(c_int64_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine ltime64

    subroutine gmtime64(stime, tarray)
      import
      integer(c_int64_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine gmtime64
  end interface

  ! Elapsed, processor and high-resolution time.
  interface
    real(c_float) function dtime(tarray)
      import
      real(c_float), intent(out) :: tarray(2)
    end function dtime

    real(c_float) function etime(tarray)
      import
      real(c_float), intent(out) :: tarray(2)
    end function etime

    real(c_float) function secnds(origin)
      import
      real(c_float), intent(in) :: origin
    end function secnds

    integer(c_int64_t) function gethrtime()
      import
    end function gethrtime

    integer(c_int64_t) function gethrvtime()
      import
    end function gethrvtime
  end interface

  ! Bit manipulation. bic, bis, setbit and bit take the bit number first.
  interface
    subroutine bic(n, word)
      import
      integer(c_int32_t), intent(in) :: n
      integer(c_int32_t), intent(inout) :: word
    end subroutine bic

    subroutine bis(n, word)
      import
      integer(c_int32_t), intent(in) :: n
      integer(c_int32_t), intent(inout) :: word
    end subroutine bis

    subroutine setbit(n, word, state)
      import
      integer(c_int32_t), intent(in) :: n, state
      integer(c_int32_t), intent(inout) :: word
    end subroutine setbit

    logical(4) function bit(n, word)
      import
      integer(c_int32_t), intent(in) :: n, word
    end function bit

    logical(4) function btest(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function btest

    logical(4) function bjtest(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function bjtest

    logical(2) function bitest(word, n)
      import
      integer(c_int16_t), intent(in) :: word, n
    end function bitest

    logical(8) function bktest(word, n)
      import
      integer(c_int64_t), intent(in) :: word, n
    end function bktest

    integer(c_int32_t) function ibclr(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function ibclr

    integer(c_int32_t) function jibclr(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function jibclr

    integer(c_int32_t) function ibset(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function ibset

    integer(c_int32_t) function iand(a, b)
      import
      integer(c_int32_t), intent(in) :: a, b
    end function iand

    integer(c_int32_t) function jiand(a, b)
      import
      integer(c_int32_t), intent(in) :: a, b
    end function jiand

    integer(c_int32_t) function ior(a, b)
      import
      integer(c_int32_t), intent(in) :: a, b
    end function ior

    integer(c_int32_t) function ieor(a, b)
      import
      integer(c_int32_t), intent(in) :: a, b
    end function ieor

    integer(c_int32_t) function not(a)
      import
      integer(c_int32_t), intent(in) :: a
    end function not

    integer(c_int32_t) function ibits(word, pos, len)
      import
      integer(c_int32_t), intent(in) :: word, pos, len
    end function ibits

    integer(c_int32_t) function ishft(word, shift)
      import
      integer(c_int32_t), intent(in) :: word, shift
    end function ishft

    integer(c_int32_t) function ishftc(word, shift, size)
      import
      integer(c_int32_t), intent(in) :: word, shift, size
    end function ishftc

    subroutine mvbits(from, frompos, len, to, topos)
      import
      integer(c_int32_t), intent(in) :: from, frompos, len, topos
      integer(c_int32_t), intent(inout) :: to
    end subroutine mvbits
  end interface

  ! Conversions, range constants and special functions. loc takes anything,
  ! as the compiler's own LOC does; it never reads it.
  interface
    integer(c_intptr_t) function loc(variable)
      import
      !GCC$ ATTRIBUTES NO_ARG_CHECK :: variable
      !DIR$ IGNORE_TKR variable
      type(*) :: variable
    end function loc

    integer(c_int32_t) function long(value)
      import
      integer(c_int16_t), intent(in) :: value
    end function long

    integer(c_int16_t) function short(value)
      import
      integer(c_int32_t), intent(in) :: value
    end function short

    real(c_float) function flmax()
      import
    end function flmax

    real(c_float) function flmin()
      import
    end function flmin

    real(c_double) function dflmax()
      import
    end function dflmax

    real(c_double) function dflmin()
      import
    end function dflmin

    integer(c_int32_t) function inmax()
      import
    end function inmax

    real(c_float) function besj0(x)
      import
      real(c_float), intent(in) :: x
    end function besj0

    real(c_float) function besj1(x)
      import
      real(c_float), intent(in) :: x
    end function besj1

    real(c_float) function besjn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_float), intent(in) :: x
    end function besjn

    real(c_float) function besy0(x)
      import
      real(c_float), intent(in) :: x
    end function besy0

    real(c_float) function besy1(x)
      import
      real(c_float), intent(in) :: x
    end function besy1

    real(c_float) function besyn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_float), intent(in) :: x
    end function besyn

    real(c_double) function dbesj0(x)
      import
      real(c_double), intent(in) :: x
    end function dbesj0

    real(c_double) function dbesj1(x)
      import
      real(c_double), intent(in) :: x
    end function dbesj1

    real(c_double) function dbesjn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: x
    end function dbesjn

    real(c_double) function dbesy0(x)
      import
      real(c_double), intent(in) :: x
    end function dbesy0

    real(c_double) function dbesy1(x)
      import
      real(c_double), intent(in) :: x
    end function dbesy1

    real(c_double) function dbesyn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: x
    end function dbesyn

    real(c_float) function erf(x)
      import
      real(c_float), intent(in) :: x
    end function erf

    real(c_float) function erfc(x)
      import
      real(c_float), intent(in) :: x
    end function erfc

    real(c_double) function derf(x)
      import
      real(c_double), intent(in) :: x
    end function derf

    real(c_double) function derfc(x)
      import
      real(c_double), intent(in) :: x
    end function derfc

    ! REAL*16: IEEE quadruple on x86_64, double-double on 32-bit PowerPC.
    real(16) function qerf(x)
      real(16), intent(in) :: x
    end function qerf

    real(16) function qerfc(x)
      real(16), intent(in) :: x
    end function qerfc
  end interface

  ! Character search and compare helpers. The areas of ef1asc and ef1cmc
  ! are bytes of any variable; ef1asc writes destination_len rounded up to a
  ! multiple of 4.
  interface
    integer(c_int32_t) function lnblnk(string)
      import
      character(len=*), intent(in) :: string
    end function lnblnk

    integer(c_int32_t) function rindex(string, substring)
      import
      character(len=*), intent(in) :: string, substring
    end function rindex

    subroutine ef1asc(destination, destination_len, source, source_len)
      import
      !GCC$ ATTRIBUTES NO_ARG_CHECK :: destination, source
      !DIR$ IGNORE_TKR destination, source
      type(*), intent(inout) :: destination(*)
      integer(c_int32_t), intent(in) :: destination_len, source_len
      type(*), intent(in) :: source(*)
    end subroutine ef1asc

    integer(c_int32_t) function ef1cmc(first, first_len, second, second_len)
      import
      !GCC$ ATTRIBUTES NO_ARG_CHECK :: first, second
      !DIR$ IGNORE_TKR first, second
      type(*), intent(in) :: first(*), second(*)
      integer(c_int32_t), intent(in) :: first_len, second_len
    end function ef1cmc
  end interface

  ! Random numbers. An absent flag, like 0, takes the next value.
  interface
    integer(c_int32_t) function irand(flag)
      import
      integer(c_int32_t), intent(in), optional :: flag
    end function irand

    real(c_float) function rand(flag)
      import
      integer(c_int32_t), intent(in), optional :: flag
    end function rand

    real(c_double) function drand(flag)
      import
      integer(c_int32_t), intent(in), optional :: flag
    end function drand

    real(c_float) function ran(seed)
      import
      integer(c_int32_t), intent(inout) :: seed
    end function ran
  end interface

  ! Memory and sorting. The comparison function gets two elements by
  ! reference, of whatever type the array holds, so only its INTEGER result
  ! is declared.
  interface
    integer(c_intptr_t) function malloc(size)
      import
      integer(c_int32_t), intent(in) :: size
    end function malloc

    integer(c_intptr_t) function malloc32i(size)
      import
      integer(c_int32_t), intent(in) :: size
    end function malloc32i

    integer(c_intptr_t) function malloc16i(size)
      import
      integer(c_int16_t), intent(in) :: size
    end function malloc16i

    integer(c_intptr_t) function malloc8i(size)
      import
      integer(c_int8_t), intent(in) :: size
    end function malloc8i

    integer(c_intptr_t) function malloc64i(size)
      import
      integer(c_int64_t), intent(in) :: size
    end function malloc64i

    integer(c_int64_t) function malloc64(size)
      import
      integer(c_int64_t), intent(in) :: size
    end function malloc64

    subroutine free(address)
      import
      integer(c_intptr_t), intent(in) :: address
    end subroutine free

    subroutine free32(address)
      import
      integer(c_intptr_t), intent(in) :: address
    end subroutine free32

    subroutine freep(address)
      import
      integer(c_intptr_t), intent(in) :: address
    end subroutine freep

    subroutine free64(address)
      import
      integer(c_int64_t), intent(in) :: address
    end subroutine free64

    subroutine free64i(address)
      import
      integer(c_int64_t), intent(in) :: address
    end subroutine free64i

    subroutine qsort(array, len, isize, compar)
      import
      type(*), intent(inout) :: array(*)
      integer(c_int32_t), intent(in) :: len, isize
      integer(c_int32_t), external :: compar
    end subroutine qsort

    subroutine qsort64(array, len, isize, compar)
      import
      type(*), intent(inout) :: array(*)
      integer(c_int64_t), intent(in) :: len, isize
      integer(c_int32_t), external :: compar
    end subroutine qsort64
  end interface

  ! OpenMP routines. The lock variable is an INTEGER*4, as omp_lock_kind.
  interface
    integer(c_int32_t) function omp_get_num_threads()
      import
    end function omp_get_num_threads

    integer(c_int32_t) function omp_get_max_threads()
      import
    end function omp_get_max_threads

    integer(c_int32_t) function omp_get_thread_num()
      import
    end function omp_get_thread_num

    integer(c_int32_t) function omp_get_num_procs()
      import
    end function omp_get_num_procs

    logical(4) function omp_in_parallel()
    end function omp_in_parallel

    logical(4) function omp_get_dynamic()
    end function omp_get_dynamic

    logical(4) function omp_get_nested()
    end function omp_get_nested

    subroutine omp_set_num_threads(threads)
      import
      integer(c_int32_t), intent(in) :: threads
    end subroutine omp_set_num_threads

    subroutine omp_set_dynamic(enabled)
      logical(4), intent(in) :: enabled
    end subroutine omp_set_dynamic

    subroutine omp_set_nested(enabled)
      logical(4), intent(in) :: enabled
    end subroutine omp_set_nested

    subroutine omp_init_lock(lock)
      import
      integer(c_int32_t), intent(out) :: lock
    end subroutine omp_init_lock

    subroutine omp_destroy_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end subroutine omp_destroy_lock

    subroutine omp_set_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end subroutine omp_set_lock

    subroutine omp_unset_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end subroutine omp_unset_lock

    logical(4) function omp_test_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end function omp_test_lock
  end interface

  ! The I/O error handlers (set_io_err_handler, get_io_err_handler) come
  ! from vel_io_handlers, above.
end module qel

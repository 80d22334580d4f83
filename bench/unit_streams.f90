! Character I/O on a unit: the library's fgetc_ and fputc_ on a unit of our
! own runtime and on a unit the program opened with OPEN, beside gfortran's
! own FGETC and FPUTC intrinsics, C loops of getc_unlocked and putc_unlocked
! and the floor of a call into a shared library, all in one run. Prints the
! ratios, then ftell_, fseek_, flush_ and getfd_ on such a unit beside
! FTELL, FSEEK, FLUSH and FNUM, and last the character routines on our own
! units once the process has started a thread, beside the C library's
! locking getc and putc; it is not a test.
!   bench_unit_streams [megabytes]
module bench_clock
  use iso_c_binding
  implicit none
  interface
    integer(c_int64_t) function bench_clock_ns() bind(c)
      import
    end function
    integer(c_int) function bench_make_file(path, size) bind(c)
      import
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int64_t), value :: size
    end function
    ! locking 0: getc_unlocked and putc_unlocked; else getc and putc.
    integer(c_int64_t) function bench_c_getc_sum(path, locking) bind(c)
      import
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int), value :: locking
    end function
    integer(c_int) function bench_c_putc(path, size, locking) bind(c)
      import
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int64_t), value :: size
      integer(c_int), value :: locking
    end function
    subroutine bench_remove(path) bind(c)
      import
      character(kind=c_char), intent(in) :: path(*)
    end subroutine
    integer(c_int) function bench_floor_open(path) bind(c)
      import
      character(kind=c_char), intent(in) :: path(*)
    end function
    subroutine bench_floor_close() bind(c)
    end subroutine
    subroutine bench_floor_put_reset() bind(c)
    end subroutine
    integer(c_int64_t) function bench_raise_descriptor_limit() bind(c)
      import
    end function
    integer(c_int) function bench_start_thread() bind(c)
      import
    end function
    integer(c_int) function bench_file_type(fd) bind(c)
      import
      integer(c_int), value :: fd
    end function
  end interface
contains
  real(8) function seconds_since(start)
    integer(c_int64_t), intent(in) :: start
    seconds_since = real(bench_clock_ns() - start, 8) * 1.0d-9
  end function
end module

! gfortran's intrinsics: fgetc and fputc are not declared external here.
module gfortran_intrinsics
  use bench_clock
  implicit none
contains
  integer(8) function intrinsic_getc_sum(path) result(sum)
    character(*), intent(in) :: path
    character :: ch
    integer :: u
    sum = 0
    open (newunit=u, file=path, action='read', access='stream', form='unformatted')
    do while (fgetc(u, ch) == 0)
      sum = sum + ichar(ch)
    end do
    close (u)
  end function

  ! The file is made anew unless it is a device (status 'unknown').
  subroutine intrinsic_putc(path, size, file_status)
    character(*), intent(in) :: path, file_status
    integer(8), intent(in) :: size
    integer(8) :: i
    integer :: u, status
    open (newunit=u, file=path, action='write', access='stream', form='unformatted', &
          status=file_status)
    do i = 0, size - 1
      status = fputc(u, achar(iachar('a') + int(mod(i, 26_8))))
    end do
    close (u)
  end subroutine

  ! The floor of a sound character call on a unit opened with OPEN: the
  ! runtime's own call, then its FTELL (where the unit now stands).
  integer(8) function intrinsic_getc_tell_sum(path) result(sum)
    character(*), intent(in) :: path
    character :: ch
    integer :: u
    integer(8) :: total
    sum = 0
    total = 0
    open (newunit=u, file=path, action='read', access='stream', form='unformatted')
    do while (fgetc(u, ch) == 0)
      sum = sum + ichar(ch)
      total = total + ftell(u)
    end do
    close (u)
    if (total < 0) error stop 'FGETC and FTELL'
  end function

  subroutine intrinsic_putc_tell(path, size, file_status)
    character(*), intent(in) :: path, file_status
    integer(8), intent(in) :: size
    integer(8) :: i, total
    integer :: u, status
    total = 0
    open (newunit=u, file=path, action='write', access='stream', form='unformatted', &
          status=file_status)
    do i = 0, size - 1
      status = fputc(u, achar(iachar('a') + int(mod(i, 26_8))))
      total = total + ftell(u)
    end do
    close (u)
    if (total < 0) error stop 'FPUTC and FTELL'
  end subroutine

  ! gfortran's FTELL, FSEEK, FLUSH and FNUM on unit u, count times each:
  ! the seconds of each into t(1:4); then the floors of a sound fseek_
  ! (FLUSH, FTELL and FSEEK: pending output written, read-ahead given back)
  ! and of a sound flush_ (FLUSH, FNUM and a look at the file's type) into
  ! t(5:6).
  subroutine intrinsic_unit_queries(u, count, t)
    integer, intent(in) :: u
    integer(8), intent(in) :: count
    real(8), intent(inout) :: t(6)
    integer(8) :: i, total
    integer :: status
    integer(c_int64_t) :: start
    total = 0
    start = bench_clock_ns()
    do i = 1, count
      total = total + ftell(u)
    end do
    t(1) = min(t(1), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      call fseek(u, int(mod(i, 8_8)), 0, status)
      total = total + status
    end do
    t(2) = min(t(2), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      call flush(u)
    end do
    t(3) = min(t(3), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      total = total + fnum(u)
    end do
    t(4) = min(t(4), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      call flush(u)
      total = total + ftell(u)
      call fseek(u, int(mod(i, 8_8)), 0, status)
      total = total + status
    end do
    t(5) = min(t(5), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      call flush(u)
      total = total + bench_file_type(fnum(u))
    end do
    t(6) = min(t(6), seconds_since(start))
    if (total < 0) error stop 'gfortran unit queries'
  end subroutine
end module

! The library's routines, declared external so that gfortran calls them.
module library_routines
  use bench_clock
  use qelrt_api
  implicit none
  integer, external :: fgetc, fputc, flush
  integer, external :: floor_getc, floor_putc
  integer, external :: ftell, fseek, getfd
contains
  ! ftell_, fseek_, flush_ and getfd_ on gfortran's unit u likewise.
  subroutine library_unit_queries(u, count, t)
    integer, intent(in) :: u
    integer(8), intent(in) :: count
    real(8), intent(inout) :: t(4)
    integer(8) :: i, total
    integer(c_int64_t) :: start
    total = 0
    start = bench_clock_ns()
    do i = 1, count
      total = total + ftell(u)
    end do
    t(1) = min(t(1), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      total = total + fseek(u, int(mod(i, 8_8)), 0)
    end do
    t(2) = min(t(2), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      total = total + flush(u)
    end do
    t(3) = min(t(3), seconds_since(start))
    start = bench_clock_ns()
    do i = 1, count
      total = total + getfd(u)
    end do
    t(4) = min(t(4), seconds_since(start))
    if (total < 0) error stop 'library unit queries'
  end subroutine

  integer(8) function library_getc_sum(path, path_kind, unit) result(sum)
    character(*), intent(in) :: path, path_kind
    integer, intent(in), optional :: unit
    integer :: u
    character :: ch
    integer :: status
    sum = 0
    u = 21
    if (present(unit)) u = unit
    call qelrt_connect(u, path, 'read', path_kind, 65536, status)
    if (status /= 0) error stop 'connect for reading'
    do while (fgetc(u, ch) == 0)
      sum = sum + ichar(ch)
    end do
    call qelrt_disconnect(u, status)
  end function

  subroutine library_putc(path, size)
    character(*), intent(in) :: path
    integer(8), intent(in) :: size
    integer, parameter :: u = 22
    integer(8) :: i
    integer :: status
    call qelrt_connect(u, path, 'write', 'stream', 65536, status)
    if (status /= 0) error stop 'connect for writing'
    do i = 0, size - 1
      status = fputc(u, achar(iachar('a') + int(mod(i, 26_8))))
    end do
    status = flush(u)
    call qelrt_disconnect(u, status)
  end subroutine

  ! The same on a unit opened with OPEN: the program's own runtime's.
  integer(8) function library_host_getc_sum(path) result(sum)
    character(*), intent(in) :: path
    integer, parameter :: u = 23
    character :: ch
    sum = 0
    open (u, file=path, action='read', access='stream', form='unformatted')
    do while (fgetc(u, ch) == 0)
      sum = sum + ichar(ch)
    end do
    close (u)
  end function

  subroutine library_host_putc(path, size)
    character(*), intent(in) :: path
    integer(8), intent(in) :: size
    integer, parameter :: u = 24
    integer(8) :: i
    integer :: status
    open (u, file=path, action='write', access='stream', form='unformatted', status='unknown')
    do i = 0, size - 1
      status = fputc(u, achar(iachar('a') + int(mod(i, 26_8))))
    end do
    close (u)
  end subroutine

  subroutine floor_putc_all(size)
    integer(8), intent(in) :: size
    integer(8) :: i
    integer :: status
    integer, parameter :: u = 0
    call bench_floor_put_reset()
    do i = 0, size - 1
      status = floor_putc(u, achar(iachar('a') + int(mod(i, 26_8))))
    end do
  end subroutine

  ! Connects count units from first on /dev/null; the count connected.
  integer function connect_many(first, count) result(connected)
    integer, intent(in) :: first, count
    integer :: u, status
    connected = 0
    do u = first, first + count - 1
      call qelrt_connect(u, '/dev/null', 'write', 'descriptor', 16, status)
      if (status /= 0) exit
      connected = connected + 1
    end do
  end function

  integer(8) function floor_getc_sum(path) result(sum)
    character(*), intent(in) :: path
    character :: ch
    integer, parameter :: u = 0
    sum = 0
    if (bench_floor_open(path // c_null_char) /= 0) error stop 'floor'
    do while (floor_getc(u, ch) == 0)
      sum = sum + ichar(ch)
    end do
    call bench_floor_close()
  end function
end module

program bench_unit_streams
  use bench_clock
  use gfortran_intrinsics
  use library_routines
  implicit none
  character(*), parameter :: input = 'bench_unit_streams.in', output = 'bench_unit_streams.out'
  character(16) :: argument
  integer, parameter :: rounds = 15
  integer :: round
  integer(8) :: size, megabytes, expected, sum
  integer(c_int64_t) :: start
  real(8) :: t_intrinsic, t_library, t_descriptor, t_c, t_floor, t_put_intrinsic, t_put_library, &
             t_put_c, t_null_intrinsic, t_null_library, t_host, t_put_host, t_put_floor, &
             t_crowded, t_query_intrinsic(6), t_query_library(4), t_host_floor, &
             t_put_host_floor, t_null_host, t_null_host_floor, t_locked_c, t_locked_stream, &
             t_locked_descriptor, t_put_locked_c, t_put_locked
  integer :: crowd, query_unit
  integer(8), parameter :: queries = 2000000

  megabytes = 8
  if (command_argument_count() > 0) then
    call get_command_argument(1, argument)
    read (argument, *) megabytes
  end if
  size = megabytes * 1000000
  if (bench_make_file(input // c_null_char, size) /= 0) error stop 'cannot make the input file'

  ! Each reader once to warm the page cache; then every measurement is
  ! repeated, round after round, and the fastest round of each counts.
  expected = bench_c_getc_sum(input // c_null_char, 0)
  t_c = huge(1.0d0)
  t_intrinsic = huge(1.0d0)
  t_library = huge(1.0d0)
  t_descriptor = huge(1.0d0)
  t_floor = huge(1.0d0)
  t_put_intrinsic = huge(1.0d0)
  t_put_library = huge(1.0d0)
  t_put_c = huge(1.0d0)
  t_null_intrinsic = huge(1.0d0)
  t_null_library = huge(1.0d0)
  t_host = huge(1.0d0)
  t_put_host = huge(1.0d0)
  t_put_floor = huge(1.0d0)
  t_crowded = huge(1.0d0)
  t_query_intrinsic = huge(1.0d0)
  t_host_floor = huge(1.0d0)
  t_put_host_floor = huge(1.0d0)
  t_null_host = huge(1.0d0)
  t_null_host_floor = huge(1.0d0)
  t_locked_c = huge(1.0d0)
  t_locked_stream = huge(1.0d0)
  t_locked_descriptor = huge(1.0d0)
  t_put_locked_c = huge(1.0d0)
  t_put_locked = huge(1.0d0)
  t_query_library = huge(1.0d0)
  if (bench_raise_descriptor_limit() > 10100) then
    crowd = connect_many(200000, 10000)
  else
    crowd = connect_many(200000, int(bench_raise_descriptor_limit()) - 100)
  end if
  do round = 1, rounds
    start = bench_clock_ns()
    sum = bench_c_getc_sum(input // c_null_char, 0)
    t_c = min(t_c, seconds_since(start))
    call check(sum, 'C getc_unlocked')

    start = bench_clock_ns()
    sum = intrinsic_getc_sum(input)
    t_intrinsic = min(t_intrinsic, seconds_since(start))
    call check(sum, 'gfortran FGETC')

    start = bench_clock_ns()
    sum = library_getc_sum(input, 'stream')
    t_library = min(t_library, seconds_since(start))
    call check(sum, 'fgetc_ (stream unit)')

    start = bench_clock_ns()
    sum = library_getc_sum(input, 'descriptor')
    t_descriptor = min(t_descriptor, seconds_since(start))
    call check(sum, 'fgetc_ (descriptor unit)')

    start = bench_clock_ns()
    sum = library_getc_sum(input, 'stream', 100000)
    t_crowded = min(t_crowded, seconds_since(start))
    call check(sum, 'fgetc_ (unit 100000 among many)')

    start = bench_clock_ns()
    sum = library_host_getc_sum(input)
    t_host = min(t_host, seconds_since(start))
    call check(sum, 'fgetc_ (gfortran unit)')

    start = bench_clock_ns()
    sum = intrinsic_getc_tell_sum(input)
    t_host_floor = min(t_host_floor, seconds_since(start))
    call check(sum, 'gfortran FGETC and FTELL')

    start = bench_clock_ns()
    sum = floor_getc_sum(input)
    t_floor = min(t_floor, seconds_since(start))
    call check(sum, 'call floor')

    ! The positioning and flush routines on one unit opened with OPEN (a
    ! NEWUNIT number is negative, which the library refuses).
    query_unit = 25
    open (query_unit, file=input, action='read', access='stream', form='unformatted')
    call intrinsic_unit_queries(query_unit, queries, t_query_intrinsic)
    call library_unit_queries(query_unit, queries, t_query_library)
    close (query_unit)

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    call intrinsic_putc(output, size, 'new')
    t_put_intrinsic = min(t_put_intrinsic, seconds_since(start))

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    call library_putc(output, size)
    t_put_library = min(t_put_library, seconds_since(start))

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    call library_host_putc(output, size)
    t_put_host = min(t_put_host, seconds_since(start))

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    call intrinsic_putc_tell(output, size, 'new')
    t_put_host_floor = min(t_put_host_floor, seconds_since(start))

    start = bench_clock_ns()
    call floor_putc_all(size)
    t_put_floor = min(t_put_floor, seconds_since(start))

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    if (bench_c_putc(output // c_null_char, size, 0) /= 0) error stop 'C putc_unlocked'
    t_put_c = min(t_put_c, seconds_since(start))

    ! The same writers on /dev/null: the cost of the routines alone.
    start = bench_clock_ns()
    call intrinsic_putc('/dev/null', size, 'unknown')
    t_null_intrinsic = min(t_null_intrinsic, seconds_since(start))

    start = bench_clock_ns()
    call library_putc('/dev/null', size)
    t_null_library = min(t_null_library, seconds_since(start))

    start = bench_clock_ns()
    call library_host_putc('/dev/null', size)
    t_null_host = min(t_null_host, seconds_since(start))

    start = bench_clock_ns()
    call intrinsic_putc_tell('/dev/null', size, 'unknown')
    t_null_host_floor = min(t_null_host_floor, seconds_since(start))
  end do

  ! Last, as a process cannot go back to one thread: our own units once a
  ! thread has run, beside the C library's locking calls.
  if (bench_start_thread() /= 0) error stop 'no thread'
  do round = 1, rounds
    start = bench_clock_ns()
    sum = bench_c_getc_sum(input // c_null_char, 1)
    t_locked_c = min(t_locked_c, seconds_since(start))
    call check(sum, 'C getc')

    start = bench_clock_ns()
    sum = library_getc_sum(input, 'stream')
    t_locked_stream = min(t_locked_stream, seconds_since(start))
    call check(sum, 'fgetc_ (stream unit, threads)')

    start = bench_clock_ns()
    sum = library_getc_sum(input, 'descriptor')
    t_locked_descriptor = min(t_locked_descriptor, seconds_since(start))
    call check(sum, 'fgetc_ (descriptor unit, threads)')

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    if (bench_c_putc(output // c_null_char, size, 1) /= 0) error stop 'C putc'
    t_put_locked_c = min(t_put_locked_c, seconds_since(start))

    call bench_remove(output // c_null_char)
    start = bench_clock_ns()
    call library_putc(output, size)
    t_put_locked = min(t_put_locked, seconds_since(start))
  end do

  print '(a,i0,a,i0,a)', 'reading ', size, ' bytes one character at a time (fastest of ', rounds, &
        ' rounds: seconds, ns per character)'
  call show('C getc_unlocked loop', t_c)
  call show('external routine in a shared library, no work', t_floor)
  call show('fgetc_ on a stream unit of our runtime', t_library)
  call show('fgetc_ on a descriptor unit of our runtime', t_descriptor)
  call show('fgetc_ on unit 100000 among many connected', t_crowded)
  call show('fgetc_ on a unit opened with OPEN', t_host)
  call show('gfortran FGETC intrinsic', t_intrinsic)
  call show('gfortran FGETC, then FTELL', t_host_floor)
  print '(a)', 'writing as many characters one at a time'
  call show('C putc_unlocked loop', t_put_c)
  call show('external routine in a shared library, no work', t_put_floor)
  call show('fputc_ on a stream unit of our runtime', t_put_library)
  call show('fputc_ on a unit opened with OPEN', t_put_host)
  call show('gfortran FPUTC intrinsic', t_put_intrinsic)
  call show('gfortran FPUTC, then FTELL', t_put_host_floor)
  call show('fputc_ on a stream unit, to /dev/null', t_null_library)
  call show('fputc_ on a unit opened with OPEN, to /dev/null', t_null_host)
  call show('gfortran FPUTC, to /dev/null', t_null_intrinsic)
  call show('gfortran FPUTC, then FTELL, to /dev/null', t_null_host_floor)
  print '(a)', 'the same once the process has started a thread'
  call show('C getc loop (locking)', t_locked_c)
  call show('fgetc_ on a stream unit of our runtime', t_locked_stream)
  call show('fgetc_ on a descriptor unit of our runtime', t_locked_descriptor)
  call show('C putc loop (locking)', t_put_locked_c)
  call show('fputc_ on a stream unit of our runtime', t_put_locked)
  print '(a,i0,a)', 'on a unit opened with OPEN, ', queries, ' calls each (seconds, ns per call)'
  call show_calls('ftell_', t_query_library(1))
  call show_calls('gfortran FTELL', t_query_intrinsic(1))
  call show_calls('fseek_ from the start', t_query_library(2))
  call show_calls('gfortran FSEEK from the start', t_query_intrinsic(2))
  call show_calls('gfortran FLUSH, FTELL, FSEEK', t_query_intrinsic(5))
  call show_calls('flush_, nothing pending', t_query_library(3))
  call show_calls('gfortran FLUSH, nothing pending', t_query_intrinsic(3))
  call show_calls('gfortran FLUSH, FNUM, fstat', t_query_intrinsic(6))
  call show_calls('getfd_', t_query_library(4))
  call show_calls('gfortran FNUM', t_query_intrinsic(4))
  print '(a)', 'ratios'
  call ratio('ftell_ / FTELL', t_query_library(1) / t_query_intrinsic(1), 'at most 1.3', &
             t_query_library(1) / t_query_intrinsic(1) <= 1.3)
  ! A sound fseek_ writes pending output and gives back read-ahead, and an
  ! idle flush_ looks at the device: FSEEK and FLUSH alone do neither, so
  ! the targets are against the intrinsics that do that work.
  call ratio('fseek_ / FLUSH+FTELL+FSEEK', t_query_library(2) / t_query_intrinsic(5), &
             'at most 1.3', t_query_library(2) / t_query_intrinsic(5) <= 1.3)
  call ratio('flush_ / FLUSH+FNUM+fstat', t_query_library(3) / t_query_intrinsic(6), &
             'at most 1.3', t_query_library(3) / t_query_intrinsic(6) <= 1.3)
  call ratio('fseek_ / FSEEK', t_query_library(2) / t_query_intrinsic(2), 'for scale', .true.)
  call ratio('flush_ / FLUSH', t_query_library(3) / t_query_intrinsic(3), 'for scale', .true.)
  call ratio('getfd_ / FNUM', t_query_library(4) / t_query_intrinsic(4), 'for scale', .true.)
  call ratio('fgetc_ (OPEN unit) / FGETC+FTELL', t_host / t_host_floor, 'at most 1.2', &
             t_host / t_host_floor <= 1.2)
  call ratio('fputc_ (OPEN unit) / FPUTC+FTELL', t_put_host / t_put_host_floor, 'at most 1.2', &
             t_put_host / t_put_host_floor <= 1.2)
  call ratio('same, to /dev/null', t_null_host / t_null_host_floor, 'at most 1.2', &
             t_null_host / t_null_host_floor <= 1.2)
  call ratio('fgetc_ (stream) / call floor', t_library / t_floor, 'at most 1.3', &
             t_library / t_floor <= 1.3)
  call ratio('fgetc_ (descriptor) / call floor', t_descriptor / t_floor, 'at most 1.3', &
             t_descriptor / t_floor <= 1.3)
  ! The floor writes no file: against it, the routine's own cost, on /dev/null.
  call ratio('fputc_ (stream, null) / floor', t_null_library / t_put_floor, 'at most 1.4', &
             t_null_library / t_put_floor <= 1.4)
  call ratio('fputc_ (stream) / call floor', t_put_library / t_put_floor, 'for scale', .true.)
  print '(2x,a,i0,a)', '(unit 100000 beside ', crowd, ' other connected units; unit 21 alone)'
  call ratio('fgetc_ unit 100000 / unit 21', t_crowded / t_library, 'at most 1.25', &
             t_crowded / t_library <= 1.25)
  call ratio('FGETC / fgetc_ (stream)', t_intrinsic / t_library, 'for scale', .true.)
  call ratio('FPUTC / fputc_ (stream)', t_put_intrinsic / t_put_library, 'for scale', .true.)
  call ratio('fgetc_ (stream) / C loop', t_library / t_c, 'for scale', .true.)
  call ratio('call floor / C loop', t_floor / t_c, 'for scale', .true.)
  print '(2x,a)', '(once a thread has run)'
  call ratio('fgetc_ (stream) / C getc', t_locked_stream / t_locked_c, 'at most 1.5', &
             t_locked_stream / t_locked_c <= 1.5)
  call ratio('fgetc_ (descriptor) / C getc', t_locked_descriptor / t_locked_c, 'at most 1.5', &
             t_locked_descriptor / t_locked_c <= 1.5)
  call ratio('fputc_ (stream) / C putc', t_put_locked / t_put_locked_c, 'at most 1.5', &
             t_put_locked / t_put_locked_c <= 1.5)
  open (unit=30, file=input)
  close (30, status='delete')
  call bench_remove(output // c_null_char)

contains

  subroutine check(got, what)
    integer(8), intent(in) :: got
    character(*), intent(in) :: what
    if (got /= expected) then
      print '(a)', 'wrong bytes from ' // what
      error stop 1
    end if
  end subroutine

  subroutine show(what, seconds)
    character(*), intent(in) :: what
    real(8), intent(in) :: seconds
    print '(2x,a46,f9.3,f9.2)', what, seconds, seconds * 1.0d9 / real(size, 8)
  end subroutine

  subroutine show_calls(what, seconds)
    character(*), intent(in) :: what
    real(8), intent(in) :: seconds
    print '(2x,a46,f9.3,f9.2)', what, seconds, seconds * 1.0d9 / real(queries, 8)
  end subroutine

  subroutine ratio(what, value, target, met)
    character(*), intent(in) :: what, target
    real(8), intent(in) :: value
    logical, intent(in) :: met
    character(4) :: verdict
    verdict = merge('met ', 'MISS', met)
    if (target == 'for scale' .or. target == 'floor') verdict = ''
    print '(2x,a32,f8.2,2x,a,1x,a)', what, value, '(' // target // ')', trim(verdict)
  end subroutine

end program

! The unit routines on a unit a flang program opened, beside the floor of a
! sound design through flang's own statements, in one run: ftell_ beside an
! INQUIRE POS=, fputc_ and fgetc_ beside a one-character WRITE and READ
! without advance, flush_ beside an INQUIRE OPENED= and a FLUSH. Prints
! each ratio (the best of several rounds) and its limit, 1.3; then, for the
! character routines, the ratio of the design they keep to (one INQUIRE
! POS= before the transfer) to the same floor, and theirs to that design,
! so that what flang's INQUIRE costs on the machine is seen apart from what
! the library adds; and the same for the least routine a library can make
! of them through flang's entry points (flang_floor.c: the INQUIRE and the
! transfer, called as fputc_ is). It is not a test.
!   bench_flang<V>_units [thousands of calls per round]
program bench_flang_units
  implicit none
  integer, external :: ftell, fputc, fgetc, flush, bench_flang_put, bench_flang_get
  character(len=*), parameter :: path = 'bench_flang_units.txt'
  integer, parameter :: rounds = 7
  real(8), parameter :: limit = 1.3d0
  character(len=16) :: argument
  integer :: calls, round
  real(8) :: floor(4), library(4), design(2:3), least(2:3)
  character(len=20), parameter :: names(4) = [character(len=20) :: &
    'ftell_', 'fputc_', 'fgetc_', 'flush_']
  character(len=30), parameter :: floors(4) = [character(len=30) :: &
    'INQUIRE POS=', 'WRITE of one character', 'READ of one character', &
    'INQUIRE OPENED= and FLUSH']
  integer :: i
  integer(8) :: checksum

  calls = 1000
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) calls
  end if
  calls = calls * 1000
  floor = huge(1d0)
  library = huge(1d0)
  design = huge(1d0)
  least = huge(1d0)
  checksum = 0
  do round = 1, rounds
    call measure_writes()
    call measure_reads()
  end do
  print '(a, i0, a)', 'flang units, ', calls, ' calls per round, best of rounds:'
  do i = 1, size(names)
    print '(2x, a, f7.1, a, a, f7.1, a, f5.2, a, f4.2, a)', names(i), library(i) * 1d9 / calls, &
      ' ns, ', floors(i), floor(i) * 1d9 / calls, ' ns: ', library(i) / floor(i), &
      'x (limit ', limit, ')'
  end do
  do i = 2, 3
    print '(2x, a, a, f5.2, a, f5.2, a)', names(i), 'INQUIRE POS= and the transfer: ', &
      design(i) / floor(i), 'x the floor; ', library(i) / design(i), 'x of it'
  end do
  do i = 2, 3
    print '(2x, a, a, f5.2, a, f5.2, a)', names(i), 'the least routine through flang: ', &
      least(i) / floor(i), 'x the floor; ', library(i) / least(i), 'x of it'
  end do
  if (checksum == -1) print *, checksum
  open (20, file=path)
  close (20, status='delete')

contains

  real(8) function seconds()
    integer(8) :: count, rate
    call system_clock(count, rate)
    seconds = real(count, 8) / real(rate, 8)
  end function

  ! The floor and the library's routine in turn, on a unit open for writing.
  subroutine measure_writes()
    integer(8) :: position
    integer :: n, status
    logical :: opened
    real(8) :: start
    open (20, file=path, status='replace', action='readwrite')
    start = seconds()
    do n = 1, calls
      write (20, '(a)', advance='no', iostat=status) 'x'
      if (mod(n, 64) == 0) write (20, '(a)') ''
    end do
    floor(2) = min(floor(2), seconds() - start)
    start = seconds()
    do n = 1, calls
      status = fputc(20, 'x')
      if (mod(n, 64) == 0) write (20, '(a)') ''
    end do
    library(2) = min(library(2), seconds() - start)
    start = seconds()
    do n = 1, calls
      inquire (20, pos=position)
      write (20, '(a)', advance='no', iostat=status) 'x'
      if (mod(n, 64) == 0) write (20, '(a)') ''
    end do
    design(2) = min(design(2), seconds() - start)
    start = seconds()
    do n = 1, calls
      status = bench_flang_put(20, 'x')
      if (mod(n, 64) == 0) write (20, '(a)') ''
    end do
    least(2) = min(least(2), seconds() - start)
    start = seconds()
    do n = 1, calls
      inquire (20, pos=position)
      checksum = checksum + position
    end do
    floor(1) = min(floor(1), seconds() - start)
    start = seconds()
    do n = 1, calls
      checksum = checksum + ftell(20)
    end do
    library(1) = min(library(1), seconds() - start)
    start = seconds()
    do n = 1, calls
      inquire (20, opened=opened)
      if (opened) flush (20)
    end do
    floor(4) = min(floor(4), seconds() - start)
    start = seconds()
    do n = 1, calls
      checksum = checksum + flush(20)
    end do
    library(4) = min(library(4), seconds() - start)
    close (20)
  end subroutine

  ! Each reads the whole file written above, a character at a time.
  subroutine measure_reads()
    character :: ch
    integer(8) :: position
    integer :: n, status
    real(8) :: start
    open (20, file=path, status='old', action='read')
    start = seconds()
    do n = 1, calls
      read (20, '(a)', advance='no', iostat=status) ch
      checksum = checksum + status
    end do
    floor(3) = min(floor(3), seconds() - start)
    rewind (20)
    start = seconds()
    do n = 1, calls
      checksum = checksum + fgetc(20, ch)
    end do
    library(3) = min(library(3), seconds() - start)
    rewind (20)
    start = seconds()
    do n = 1, calls
      inquire (20, pos=position)
      read (20, '(a)', advance='no', iostat=status) ch
      checksum = checksum + status + position
    end do
    design(3) = min(design(3), seconds() - start)
    rewind (20)
    start = seconds()
    do n = 1, calls
      checksum = checksum + bench_flang_get(20, ch)
    end do
    least(3) = min(least(3), seconds() - start)
    close (20)
  end subroutine

end program bench_flang_units

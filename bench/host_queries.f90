! getenv_ beside the C library's getenv with the blank-filled copy that
! getenv_ must make, and time_ beside C time, measured in the same run (best
! of 15 rounds). Prints nanoseconds per call, the ratio and its target;
! for time_ also the least an external TIME can do (call_floor.c: C time
! and the 32-bit check, in a shared library), and time_'s ratio to it.
!   bench_host_queries [calls per round]
program bench_host_queries
  use bench_support
  implicit none
  interface
    integer(c_int64_t) function bench_c_getenv_copy(name, variable, length, calls) bind(c)
      import
      character(kind=c_char), intent(in) :: name(*)
      character(kind=c_char), intent(out) :: variable(*)
      integer(c_int64_t), value :: length, calls
    end function
    integer(c_int64_t) function bench_c_time(calls) bind(c)
      import
      integer(c_int64_t), value :: calls
    end function
    subroutine bench_set_environment(name, value) bind(c)
      import
      character(kind=c_char), intent(in) :: name(*), value(*)
    end subroutine
  end interface
  external :: getenv
  integer, external :: time, floor_time
  real(8), parameter :: target_ratio = 1.2d0
  integer, parameter :: rounds = 15
  character(len=32) :: argument
  integer(8) :: calls

  calls = 2000000
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) calls
  end if
  ! A variable the C library finds last, and one it does not find.
  call bench_set_environment('QEL_BENCH_VALUE' // c_null_char, &
                             '/usr/local/share/a/value/of/some/length' // c_null_char)
  call compare_getenv('QEL_BENCH_VALUE', 'getenv, set')
  call compare_getenv('QEL_BENCH_UNSET', 'getenv, unset')
  call compare_time()
  if (checksum == -1) print *, checksum

contains

  subroutine compare_getenv(name, what)
    character(len=*), intent(in) :: name, what
    character(len=32) :: variable
    character(len=64) :: value
    real(8) :: ours, theirs
    integer(8) :: i, sum, start
    integer :: round
    ours = huge(1.0d0)
    theirs = huge(1.0d0)
    variable = name
    do round = 1, rounds
      sum = 0
      start = bench_clock_ns()
      do i = 1, calls
        call getenv(variable, value)
        sum = sum + ichar(value(1:1))
      end do
      ours = min(ours, real(bench_clock_ns() - start, 8) / calls)
      checksum = checksum + sum
      start = bench_clock_ns()
      sum = bench_c_getenv_copy(trim(variable) // c_null_char, value, len(value, c_int64_t), calls)
      theirs = min(theirs, real(bench_clock_ns() - start, 8) / calls)
      checksum = checksum + sum
    end do
    call show(what, ours, 'C getenv + copy', theirs)
  end subroutine

  subroutine compare_time()
    real(8) :: ours, theirs, least
    integer(8) :: i, sum, start
    integer :: round
    ours = huge(1.0d0)
    theirs = huge(1.0d0)
    least = huge(1.0d0)
    do round = 1, rounds
      sum = 0
      start = bench_clock_ns()
      do i = 1, calls
        sum = sum + time()
      end do
      ours = min(ours, real(bench_clock_ns() - start, 8) / calls)
      checksum = checksum + sum
      start = bench_clock_ns()
      sum = bench_c_time(calls)
      theirs = min(theirs, real(bench_clock_ns() - start, 8) / calls)
      checksum = checksum + sum
      sum = 0
      start = bench_clock_ns()
      do i = 1, calls
        sum = sum + floor_time()
      end do
      least = min(least, real(bench_clock_ns() - start, 8) / calls)
      checksum = checksum + sum
    end do
    call show('time', ours, 'C time', theirs)
    print '(2x,a14,f8.1,a,f6.2,a,f6.2,a)', 'least TIME', least, ' ns   ratio to C time', &
        least / theirs, ';  time_ to it', ours / least, ' (for scale)'
  end subroutine

  subroutine show(what, ours, peer, theirs)
    character(len=*), intent(in) :: what, peer
    real(8), intent(in) :: ours, theirs
    print '(2x,a14,f8.1,a,a16,f8.1,a,f6.2,a,f4.1,1x,a)', what, ours, ' ns  ', peer, theirs, &
        ' ns   ratio', ours / theirs, '   target', target_ratio, &
        trim(merge('met ', 'MISS', ours / theirs <= target_ratio))
  end subroutine
end program

! The local-time routines beside gfortran's LTIME, IDATE, ITIME, CTIME, FDATE
! and SECNDS, first with TZ unset and then with TZ set, in one run. Prints
! nanoseconds per call, the ratio and its target; it is not a test.
!   bench_time_routines [calls per round] [zone]
module time_cases
  use bench_support
  implicit none
  integer, parameter :: routines = 6
  character(len=6), parameter :: names(routines) = &
      ['ltime ', 'idate ', 'itime ', 'ctime ', 'fdate ', 'secnds']
end module

! The library's routines, declared EXTERNAL as legacy code declares them.
module library_time
  use time_cases
  implicit none
contains
  real(8) function library_per_call(routine, calls)
    integer, intent(in) :: routine, calls
    external :: ltime, idate, itime, fdate
    character(len=24), external :: ctime
    real, external :: secnds
    integer :: i, tarray(9), iarray(3)
    character(len=24) :: text
    real :: seconds
    integer(8) :: start, sum
    sum = 0
    start = bench_clock_ns()
    select case (routine)
    case (1)
      do i = 1, calls
        call ltime(1700000000 + i, tarray)
        sum = sum + tarray(1)
      end do
    case (2)
      do i = 1, calls
        call idate(iarray)
        sum = sum + iarray(1)
      end do
    case (3)
      do i = 1, calls
        call itime(iarray)
        sum = sum + iarray(3)
      end do
    case (4)
      do i = 1, calls
        text = ctime(1700000000 + i)
        sum = sum + ichar(text(19:19))
      end do
    case (5)
      do i = 1, calls
        call fdate(text)
        sum = sum + ichar(text(19:19))
      end do
    case (6)
      seconds = 0.0
      do i = 1, calls
        seconds = seconds + secnds(0.0)
      end do
      sum = sum + int(seconds / calls, 8)
    end select
    library_per_call = real(bench_clock_ns() - start, 8) / calls
    checksum = checksum + sum
  end function
end module

! gfortran's intrinsics of the same names, in the forms that take no
! allocation of their own (CTIME's function form allocates its result).
module intrinsic_time
  use time_cases
  implicit none
contains
  real(8) function intrinsic_per_call(routine, calls)
    integer, intent(in) :: routine, calls
    integer :: i, tarray(9), iarray(3)
    character(len=24) :: text
    real :: seconds
    integer(8) :: start, sum
    sum = 0
    start = bench_clock_ns()
    select case (routine)
    case (1)
      do i = 1, calls
        call ltime(1700000000 + i, tarray)
        sum = sum + tarray(1)
      end do
    case (2)
      do i = 1, calls
        call idate(iarray)
        sum = sum + iarray(1)
      end do
    case (3)
      do i = 1, calls
        call itime(iarray)
        sum = sum + iarray(3)
      end do
    case (4)
      do i = 1, calls
        call ctime(1700000000 + i, text)
        sum = sum + ichar(text(19:19))
      end do
    case (5)
      do i = 1, calls
        call fdate(text)
        sum = sum + ichar(text(19:19))
      end do
    case (6)
      seconds = 0.0
      do i = 1, calls
        seconds = seconds + secnds(0.0)
      end do
      sum = sum + int(seconds / calls, 8)
    end select
    intrinsic_per_call = real(bench_clock_ns() - start, 8) / calls
    checksum = checksum + sum
  end function
end module

program bench_time_routines
  use library_time
  use intrinsic_time
  implicit none
  real(8), parameter :: target_ratio = 1.2d0
  character(len=64) :: argument, zone
  integer :: calls

  calls = 200000
  zone = 'America/New_York'
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) calls
  end if
  if (command_argument_count() >= 2) call get_command_argument(2, zone)

  call bench_set_zone(c_null_char)
  call measure('TZ unset')
  call bench_set_zone(trim(zone) // c_null_char)
  call measure('TZ=' // trim(zone))
  if (checksum == -1) print *, checksum

contains

  ! Best of three rounds each, interleaved, so that both meet the same machine.
  subroutine measure(setting)
    character(len=*), intent(in) :: setting
    real(8) :: ours(routines), theirs(routines)
    integer :: round, routine
    ours = huge(1.0d0)
    theirs = huge(1.0d0)
    do round = 1, 3
      do routine = 1, routines
        ours(routine) = min(ours(routine), library_per_call(routine, calls))
        theirs(routine) = min(theirs(routine), intrinsic_per_call(routine, calls))
      end do
    end do
    print '(a)', setting
    do routine = 1, routines
      print '(2x, a6, f9.1, a, f9.1, a, f6.2, a, f4.1)', names(routine), ours(routine), &
          ' ns   gfortran', theirs(routine), ' ns   ratio', ours(routine) / theirs(routine), &
          '   target', target_ratio
    end do
  end subroutine
end program

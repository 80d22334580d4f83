! One draw of the library's irand with flag 0 beside gfortran's IRAND
! intrinsic and the C library's random(), all in one run. Prints the times
! per draw and the ratios; it is not a test.
!   bench_random_draws [millions of draws]
module random_clock
  use iso_c_binding
  implicit none
  interface
    integer(c_int64_t) function bench_clock_ns() bind(c)
      import
    end function
    integer(c_long) function c_random() bind(c, name='random')
      import
    end function
  end interface
end module

! The library's routine, reached under another name where gfortran's own
! IRAND intrinsic is in use too.
module library_routine
  implicit none
  interface
    integer function irand(flag)
      integer, optional, intent(in) :: flag
    end function
  end interface
end module

module draw_loops
  use random_clock
  use library_routine, only: library_irand => irand
  implicit none
  integer, parameter :: library = 1, intrinsic = 2, c_library = 3
contains
  ! Nanoseconds per draw from one source, over draws draws.
  real(8) function per_draw(source, draws)
    integer, intent(in) :: source
    integer(8), intent(in) :: draws
    integer(8) :: i, sum, start
    sum = 0
    start = bench_clock_ns()
    do i = 1, draws
      select case (source)
      case (library)
        sum = sum + library_irand(0)
      case (intrinsic)
        sum = sum + irand(0)
      case default
        sum = sum + c_random()
      end select
    end do
    per_draw = real(bench_clock_ns() - start, 8) / draws
    if (sum < 0) print *, sum
  end function
end module

program bench_random_draws
  use random_clock
  use draw_loops
  implicit none
  character(len=32) :: argument
  integer(8) :: draws
  integer :: round, source
  real(8) :: best(3)

  draws = 50000000_8
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) draws
    draws = draws * 1000000_8
  end if
  ! Best of three rounds each, interleaved, so that all three meet the same
  ! machine.
  best = huge(1.0d0)
  do round = 1, 3
    do source = library, c_library
      best(source) = min(best(source), per_draw(source, draws))
    end do
  end do
  print '(a, f7.2, a)', 'library irand(0)      ', best(library), ' ns per draw'
  print '(a, f7.2, a, f5.2)', 'gfortran IRAND(0)     ', best(intrinsic), &
    ' ns per draw, library / gfortran ', best(library) / best(intrinsic)
  print '(a, f7.2, a, f5.2)', 'C library random()    ', best(c_library), &
    ' ns per draw, library / C library ', best(library) / best(c_library)
end program

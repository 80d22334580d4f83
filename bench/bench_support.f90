! The Fortran side of the benchmarks' support: the interfaces of
! bench_support.c and what every side-by-side measurement shares.
module bench_support
  use iso_c_binding
  implicit none
  ! The two sources of a measurement: the library's routine, the compiler's.
  integer, parameter :: library = 1, intrinsic = 2
  ! Each loop sums its calls' results (in a local, which the routine called
  ! cannot change, so that the sum stays in a register) and adds the sum
  ! here, so that no call can be left out.
  integer(8) :: checksum = 0
  interface
    ! Nanoseconds on the monotonic clock.
    integer(c_int64_t) function bench_clock_ns() bind(c)
      import
    end function
    ! Sets TZ to the NUL-terminated zone, or unsets it for an empty one, and
    ! has the C library read it (gfortran's intrinsics read TZ only then).
    subroutine bench_set_zone(zone) bind(c)
      import
      character(kind=c_char), intent(in) :: zone(*)
    end subroutine
  end interface
end module

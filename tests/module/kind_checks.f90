! The checks of the module checks, for programs built with and without
! -fdefault-integer-8: checks is compiled as it is, so its INTEGER*4,
! INTEGER*8, CHARACTER and LOGICAL*4 checks keep their kinds in both
! builds; these add INTEGER*2, LOGICAL*8 (a default LOGICAL under
! -fdefault-integer-8) and REAL values within a tolerance, as
! check(got, expected, tolerance, what).
module kind_checks
  use checks, only: check, fail
  use, intrinsic :: iso_fortran_env, only: int16, int64, real32, real64
  implicit none
  private
  public :: check, fail

  interface check
    module procedure check_int16, check_condition8, check_real32, check_real64
  end interface check

contains

  subroutine check_int16(got, expected, what)
    integer(int16), intent(in) :: got, expected
    character(len=*), intent(in) :: what
    call check(int(got, int64), int(expected, int64), what)
  end subroutine check_int16

  subroutine check_condition8(condition, what)
    logical(8), intent(in) :: condition
    character(len=*), intent(in) :: what
    if (.not. condition) call fail(what)
  end subroutine check_condition8

  subroutine check_real32(got, expected, tolerance, what)
    real(real32), intent(in) :: got, expected, tolerance
    character(len=*), intent(in) :: what
    call check_real64(real(got, real64), real(expected, real64), real(tolerance, real64), what)
  end subroutine check_real32

  subroutine check_real64(got, expected, tolerance, what)
    real(real64), intent(in) :: got, expected, tolerance
    character(len=*), intent(in) :: what
    if (.not. abs(got - expected) <= tolerance) then
      print '(a, a, es24.16, a, es24.16)', what, ': got ', got, ', expected ', expected
      error stop 1
    end if
  end subroutine check_real64

end module kind_checks

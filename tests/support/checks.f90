! Checks for the Fortran client programs: a failed one says what was expected
! and stops the program with a non-zero code.
module checks
  implicit none
  private
  public :: check, fail

  ! check(got, expected, what) for INTEGER, INTEGER*8 and CHARACTER values,
  ! check(condition, what) for anything else.
  interface check
    module procedure check_value, check_value8, check_text, check_condition
  end interface check

contains

  subroutine check_value(got, expected, what)
    integer, intent(in) :: got, expected
    character(len=*), intent(in) :: what
    if (got /= expected) then
      print '(a, a, i0, a, i0)', what, ': got ', got, ', expected ', expected
      error stop 1
    end if
  end subroutine check_value

  subroutine check_value8(got, expected, what)
    integer(8), intent(in) :: got, expected
    character(len=*), intent(in) :: what
    if (got /= expected) then
      print '(a, a, i0, a, i0)', what, ': got ', got, ', expected ', expected
      error stop 1
    end if
  end subroutine check_value8

  subroutine check_text(got, expected, what)
    character(len=*), intent(in) :: got, expected, what
    if (got /= expected) then
      print '(6a)', what, ': got "', got, '", expected "', expected, '"'
      error stop 1
    end if
  end subroutine check_text

  subroutine check_condition(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    if (.not. condition) call fail(what)
  end subroutine check_condition

  subroutine fail(what)
    character(len=*), intent(in) :: what
    print '(a, a)', 'failed: ', what
    error stop 1
  end subroutine fail

end module checks

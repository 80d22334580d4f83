! qel with the function forms of the four routines that existing code calls
! both ways: STATUS = flush(u), STATUS = system(cmd), string = fdate() and
! left = sleep(n). Everything else is qel's. A program takes this module in
! place of qel, or single names beside qel with the subroutine form renamed
! away:
!   use qel, qel_call_system => system
!   use qel_function_forms, only: system
! Each routine serves both forms, so either interface calls the same name;
! neither needs an EXTERNAL declaration, which -Wall would warn about.
module qel_function_forms
  use, intrinsic :: iso_c_binding, only: c_int32_t
  use qel, qel_call_flush => flush, qel_call_system => system, qel_call_fdate => fdate, &
      qel_call_sleep => sleep
  implicit none
  private :: c_int32_t, qel_call_flush, qel_call_system, qel_call_fdate, qel_call_sleep

  interface
    ! 0, or the error number; EBADF when no runtime has the unit open.
    integer(c_int32_t) function flush(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function flush

    ! The shell's wait status, 127 x 256 when it cannot run, -1021 for an
    ! empty command.
    integer(c_int32_t) function system(string)
      import
      character(len=*), intent(in) :: string
    end function system

    character(len=24) function fdate()
    end function fdate

    ! The seconds left, rounded up, when a handled signal ended it early.
    integer(c_int32_t) function sleep(itime)
      import
      integer(c_int32_t), intent(in) :: itime
    end function sleep
  end interface
end module qel_function_forms

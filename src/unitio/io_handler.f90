! Attaching an I/O error handler of the program's own to a logical unit, and
! reading back which one is attached. STATUS is 0 or an error number (EBADF
! for a unit that is not open); HANDLER of get_io_err_handler is written only
! when STATUS is 0.
module vel_io_handlers
  use, intrinsic :: iso_c_binding, only: c_funloc, c_funptr, c_int32_t, c_int64_t, &
                                         c_intptr_t
  implicit none
  private
  public :: set_io_err_handler, get_io_err_handler

  ! The library's own routines, which do the work on the unit record.
  interface
    subroutine store_handler(unit, handler, status) &
        bind(c, name='__f95_set_io_err_handler_')
      import :: c_funptr, c_int32_t, c_int64_t
      integer(c_int64_t), intent(in) :: unit
      type(c_funptr), value :: handler
      integer(c_int32_t), intent(out) :: status
    end subroutine store_handler

    subroutine read_handler(unit, handler, status) &
        bind(c, name='__f95_get_io_err_handler_')
      import :: c_int32_t, c_int64_t, c_intptr_t
      integer(c_int64_t), intent(in) :: unit
      integer(c_intptr_t), intent(inout) :: handler
      integer(c_int32_t), intent(out) :: status
    end subroutine read_handler
  end interface

contains

  subroutine set_io_err_handler(unit, handler, status)
    integer(8), intent(in) :: unit
    external :: handler
    integer, intent(out) :: status
    ! The procedure's address is what Fortran passed for it.
    call store_handler(unit, c_funloc(handler), status)
  end subroutine set_io_err_handler

  subroutine get_io_err_handler(unit, handler, status)
    integer(8), intent(in) :: unit
    integer(c_intptr_t), intent(inout) :: handler
    integer, intent(out) :: status
    call read_handler(unit, handler, status)
  end subroutine get_io_err_handler

end module vel_io_handlers

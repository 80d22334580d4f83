! The module vel_io_handlers as flang programs see it. The library's two
! module procedures are compiled by gfortran, whose names for them it
! exports; flang would call a module procedure by a name of its own making,
! so here they are interfaces bound to gfortran's names. The arguments are
! those of src/unitio/io_handler.f90, and must stay so.
module vel_io_handlers
  use, intrinsic :: iso_c_binding, only: c_int32_t, c_int64_t, c_intptr_t
  implicit none
  private
  public :: set_io_err_handler, get_io_err_handler

  interface
    subroutine set_io_err_handler(unit, handler, status) &
        bind(c, name='__vel_io_handlers_MOD_set_io_err_handler')
      import :: c_int32_t, c_int64_t
      integer(c_int64_t), intent(in) :: unit
      external :: handler
      integer(c_int32_t), intent(out) :: status
    end subroutine set_io_err_handler

    subroutine get_io_err_handler(unit, handler, status) &
        bind(c, name='__vel_io_handlers_MOD_get_io_err_handler')
      import :: c_int32_t, c_int64_t, c_intptr_t
      integer(c_int64_t), intent(in) :: unit
      integer(c_intptr_t), intent(inout) :: handler
      integer(c_int32_t), intent(out) :: status
    end subroutine get_io_err_handler
  end interface
end module vel_io_handlers

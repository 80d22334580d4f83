! A program attaches an I/O error handler to a unit through the module
! vel_io_handlers and reads it back.
module error_handling
  implicit none
contains
  subroutine report_error()
    print '(a)', 'an I/O error'
  end subroutine report_error
end module error_handling

program io_handlers
  use checks
  use qelrt_api
  use, intrinsic :: iso_c_binding, only: c_funloc, c_intptr_t
  use error_handling, only: report_error
  use vel_io_handlers, only: get_io_err_handler, set_io_err_handler
  implicit none
  integer, parameter :: ebadf = 9
  integer(c_intptr_t) :: handler
  integer :: status

  call qelrt_connect(31, 'handled.txt', 'readwrite', 'stream', 4096, status)
  call check(status, 0, 'connect unit 31')

  call set_io_err_handler(31_8, report_error, status)
  call check(status, 0, 'set a handler on unit 31')
  handler = 0
  call get_io_err_handler(31_8, handler, status)
  call check(status, 0, 'get the handler of unit 31')
  call check(handler == transfer(c_funloc(report_error), handler), &
             'the handler read back is the one set')

  handler = 42
  call get_io_err_handler(32_8, handler, status)
  call check(status, ebadf, 'get on a unit that is not open')
  call check(handler == 42, 'a failed get leaves the handler alone')
  call set_io_err_handler(32_8, report_error, status)
  call check(status, ebadf, 'set on a unit that is not open')
  call set_io_err_handler(-1_8, report_error, status)
  call check(status, 1001, 'set on a negative unit')

end program io_handlers

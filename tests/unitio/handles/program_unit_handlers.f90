! I/O error handlers on the units the program's own runtime has open (built
! by gfortran and by each flang): kept and read back, also on a NEWUNIT
! unit and the preconnected 6; EBADF once the unit is closed; none after
! it is opened again where the runtime tells the unit's descriptor (gfortran),
! the one set before the CLOSE where it does not (flang: argument 'keeps').
program program_unit_handlers
  use checks
  use, intrinsic :: iso_c_binding, only: c_funloc, c_intptr_t
  use vel_io_handlers, only: get_io_err_handler, set_io_err_handler
  implicit none
  integer, parameter :: ebadf = 9
  ! Two procedures of the program's, each with a body and an address of
  ! its own.
  external :: first_handler, second_handler
  integer(c_intptr_t) :: first, second, handler
  integer(8), parameter :: nowhere(*) = [10_8, -1_8, 4294967306_8]
  integer, parameter :: refusal(*) = [ebadf, 1001, ebadf]
  integer :: status, new_unit, i
  character(len=8) :: reopened

  call get_command_argument(1, reopened)
  first = transfer(c_funloc(first_handler), first)
  second = transfer(c_funloc(second_handler), second)

  open (10, file='handled.txt', status='replace')
  open (newunit=new_unit, file='handled_new.txt', status='replace')
  call check(handler_of(10_8, status) == 0, 'no handler on a unit just opened')
  call check(status, 0, 'get on an OPENed unit')
  call set_io_err_handler(10_8, first_handler, status)
  call check(status, 0, 'set on an OPENed unit')
  call set_io_err_handler(int(new_unit, 8), second_handler, status)
  call check(status, 0, 'set on a NEWUNIT unit')
  call set_io_err_handler(6_8, second_handler, status)
  call check(status, 0, 'set on the preconnected unit 6')
  call check(handler_of(10_8, status) == first .and. status == 0, 'unit 10 keeps its handler')
  call check(handler_of(int(new_unit, 8), status) == second .and. status == 0, &
             'the NEWUNIT unit keeps its handler')
  call check(handler_of(6_8, status) == second .and. status == 0, 'unit 6 keeps its handler')
  call set_io_err_handler(10_8, second_handler, status)
  call check(handler_of(10_8, status) == second, 'a second set takes the place of the first')
  write (10, '(a)') 'the unit still writes'

  ! Open nowhere: unit 10 once closed, -1, a number beyond 32 bits.
  close (10)
  do i = 1, size(nowhere)
    handler = 42
    call get_io_err_handler(nowhere(i), handler, status)
    call check(status, refusal(i), 'get on a unit open nowhere')
    call check(handler == 42, 'a failed get leaves the handler alone')
    call set_io_err_handler(nowhere(i), first_handler, status)
    call check(status, refusal(i), 'set on a unit open nowhere')
  end do

  open (10, file='handled_again.txt', status='replace')
  if (reopened == 'keeps') then
    call check(handler_of(10_8, status) == second, 'unit 10 opened again keeps its handler')
  else
    call check(handler_of(10_8, status) == 0, 'no handler once unit 10 is opened again')
  end if
  call check(status, 0, 'get on unit 10 opened again')
  close (10, status='delete')
  close (new_unit, status='delete')
  open (10, file='handled.txt')
  close (10, status='delete')

contains

  integer(c_intptr_t) function handler_of(unit, status)
    integer(8), intent(in) :: unit
    integer, intent(out) :: status
    handler_of = -1
    call get_io_err_handler(unit, handler_of, status)
  end function handler_of

end program program_unit_handlers

subroutine first_handler()
  print '(a)', 'first handler'
end subroutine first_handler

subroutine second_handler()
  print '(a)', 'second handler'
end subroutine second_handler

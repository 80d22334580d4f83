! A program started with the arguments "first" and "second" asks about its
! process and handles SIGINT with a Fortran procedure.
module signal_counts
  implicit none
  integer :: deliveries = 0, last_number = -1, other_deliveries = 0
contains
  subroutine on_signal(number)
    integer, intent(in) :: number
    deliveries = deliveries + 1
    last_number = number
  end subroutine on_signal

  subroutine on_signal_too(number)
    integer, intent(in) :: number
    if (number >= 0) other_deliveries = other_deliveries + 1
  end subroutine on_signal_too
end module signal_counts

program environment
  use checks
  use signal_counts
  use, intrinsic :: iso_c_binding, only: c_char, c_int, c_null_char, c_funloc, c_intptr_t
  implicit none
  interface
    integer(c_int) function setenv(name, value, overwrite) bind(c, name='setenv')
      import :: c_char, c_int
      character(kind=c_char), intent(in) :: name(*), value(*)
      integer(c_int), value :: overwrite
    end function setenv
    integer(c_int) function raise(sig) bind(c, name='raise')
      import :: c_int
      integer(c_int), value :: sig
    end function raise
  end interface
  integer, external :: iargc, hostnm
  external :: getarg, getenv
  integer(c_intptr_t), external :: signal
  integer, parameter :: sigint = 2
  character(len=256) :: argument, expected, value
  character(len=80) :: padded_name
  character(len=300) :: long_name
  character(len=4) :: short_host
  character(len=256) :: long_host
  integer(c_intptr_t) :: p, q

  ! Command line.
  call check(iargc(), 2, 'iargc')
  call getarg(0, argument)
  call check(index(argument, 'fortran_environment') > 0, 'getarg 0 is the command name')
  call getarg(1, argument)
  call check(argument, 'first', 'getarg 1')
  call getarg(2, argument)
  call check(argument, 'second', 'getarg 2')
  argument = 'x'
  call getarg(3, argument)
  call check(argument, '', 'getarg past the last argument')
  argument = 'x'
  call getarg(-1, argument)
  call check(argument, '', 'getarg of a negative index')

  ! Environment names as Fortran text, measured against the compiler's own query.
  ! The program sets its own variable, so nothing depends on who runs it.
  call check(setenv('QEL_PROBE'//c_null_char, '/probe/value'//c_null_char, 1_c_int), 0_c_int, &
             'setenv of QEL_PROBE')
  call get_environment_variable('QEL_PROBE', expected)
  call check(expected, '/probe/value', 'the compiler sees QEL_PROBE')
  padded_name = 'QEL_PROBE'
  call getenv(padded_name, value)
  call check(value, expected, 'getenv of QEL_PROBE padded to 80')
  call getenv('QEL_PROBE'//c_null_char//'xyz', value)
  call check(value, expected, 'getenv of QEL_PROBE ended by NUL')
  value = 'x'
  call getenv('QEL_PROBE '//c_null_char, value)
  call check(value, '', 'getenv of a name ending in a blank')
  value = 'x'
  call getenv('    ', value)
  call check(value, '', 'getenv of an all-blank name')
  long_name = repeat('N', len(long_name))
  call check(setenv(long_name//c_null_char, 'long'//c_null_char, 1_c_int), 0_c_int, 'setenv')
  call getenv(long_name, value)
  call check(value, 'long', 'getenv of a 300-byte name')

  ! Host name, cut at the variable.
  call check(hostnm(long_host), 0, 'hostnm')
  call check(hostnm(short_host), 0, 'hostnm into 4 bytes')
  call check(short_host, long_host(1:4), 'hostnm into 4 bytes holds the leading part')

  ! A Fortran handler for SIGINT.
  call check(signal(sigint, on_signal, -1), 0_c_intptr_t, 'first install finds the default')
  call check(raise(sigint), 0_c_int, 'raise SIGINT')
  call check(deliveries, 1, 'the handler ran once')
  call check(last_number, sigint, 'the handler received the signal number')
  p = transfer(c_funloc(on_signal), p)
  q = transfer(c_funloc(on_signal_too), q)
  call check(signal(sigint, on_signal_too, -1), p, 'second install returns the first handler')
  call check(raise(sigint), 0_c_int, 'raise SIGINT again')
  call check(other_deliveries, 1, 'the second handler ran')
  call check(deliveries, 1, 'the first handler did not')
  call check(signal(sigint, on_signal, 1), q, 'ignoring returns the handler')
  call check(raise(sigint), 0_c_int, 'raise an ignored SIGINT')
  call check(signal(sigint, on_signal, 2), -22_c_intptr_t, 'flag 2 is refused')
  call check(raise(sigint), 0_c_int, 'SIGINT is still ignored after flag 2')
  call check(signal(sigint, on_signal, 0), 1_c_intptr_t, 'restoring the default returns ignore')
  call check(signal(65, on_signal, -1), -22_c_intptr_t, 'a number above SIGRTMAX is refused')
end program environment

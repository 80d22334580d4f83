! Legacy calls through implicit interfaces, for a compiler that keeps to
! the standard (gfortran -std=f2008 knows none of these intrinsics).
program implicit_interfaces
  implicit none
  integer iargc
  real etime
  real times(2)
  character(len=64) argument
  call getarg(1, argument)
  print *, iargc(), etime(times), trim(argument)
  call flush(6)
  call exit(0)
end program implicit_interfaces

! Legacy functions typed by a type statement alone, which keeps the
! compiler's intrinsic of each name.
program type_statement
  implicit none
  integer iargc, hostnm, getpid
  real etime
  real times(2)
  character(len=64) host
  print *, iargc(), hostnm(host), getpid(), etime(times)
end program type_statement

! The routines through the module's interfaces.
program use_qel
  use qel, only: getarg, iargc, getcwd, hostnm, etime, ctime
  implicit none
  real times(2)
  character(len=256) text
  integer status
  call getarg(1, text)
  status = getcwd(text) + hostnm(text)
  print *, iargc(), etime(times), ctime(0), status
end program use_qel

! Every routine declared EXTERNAL but FLUSH: in a flang program that one
! call links flang's own definitions of other routines in, and those then
! take the declared calls too.
program one_undeclared_call
  implicit none
  integer, external :: access, iargc, hostnm, ierrno
  real, external :: secnds
  external :: getarg, getlog, fdate
  character(len=64) argument, user, host
  character(len=24) stamp
  call getarg(0, argument)
  call getlog(user)
  call fdate(stamp)
  print *, access('.', 'r'), iargc(), hostnm(host), ierrno(), secnds(0.0)
  print *, trim(argument), ' ', trim(user), ' ', stamp
  call flush(6)
end program one_undeclared_call

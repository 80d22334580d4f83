! The same routines declared EXTERNAL: every call reaches the library.
program external_declarations
  implicit none
  integer, external :: iargc, hostnm, getpid, getcwd, rename, system
  real, external :: etime
  character(len=24), external :: ctime
  external :: getarg, getenv, sleep, flush, exit
  real times(2)
  character(len=256) text
  integer status
  call getarg(1, text)
  call getenv('HOME', text)
  call sleep(0)
  call flush(6)
  status = getcwd(text) + rename('from', 'to') + system('true') + hostnm(text)
  print *, iargc(), getpid(), etime(times), ctime(0), status
  call exit(0)
end program external_declarations

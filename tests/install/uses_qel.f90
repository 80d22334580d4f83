! A user's program: the module, a routine that gfortran has an intrinsic of
! the same name for, and a unit connected through the runtime.
program uses_qel
  use qel
  use qelrt_api
  implicit none
  character(len=256) :: here
  character :: ch
  integer :: status
  if (getcwd(here) /= 0) error stop 'getcwd'
  if (access('/nonexistent/file', 'r') /= 2) error stop 'access of a missing file'
  call qelrt_connect(21, '/dev/null', 'read', 'stream', 64, status)
  if (status /= 0) error stop 'qelrt_connect'
  if (fgetc(21, ch) /= -1) error stop 'fgetc at the end of /dev/null'
  call qelrt_disconnect(21, status)
  print '(a)', 'libqel serves its user'
end program uses_qel

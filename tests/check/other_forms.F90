! Subroutine forms of the compilers' intrinsics that the library has as
! functions, and gfortran's SRAND, which the library does not have.
program other_forms
  implicit none
  real times(2), total
  character(len=256) directory
  character(len=24) stamp
  integer status
  call etime(times, total)
  call getcwd(directory, status)
  call ctime(0, stamp)
  call fseek(5, 0, 0, status)
  call rename('from', 'to', status)
  call system('true', status)
#ifndef __flang__
  call srand(1)
#endif
  print *, total, trim(directory), stamp, status
end program other_forms

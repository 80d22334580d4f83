! Routines that only flang 22's runtime has, beside the library: calling
! them links flang's own definitions of library routines in with them.
! Other compilers build an empty program.
program flang_only_routines
  implicit none
#if defined(__flang__) && __flang_major__ >= 22
  double precision, external :: dsecnds
  call srand(1)
  print *, dsecnds(0d0)
#endif
end program flang_only_routines

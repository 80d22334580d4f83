! Legacy subroutines called without a declaration.
program undeclared_calls
  implicit none
  character(len=64) argument, home
  call getarg(1, argument)
  call getenv('HOME', home)
  call sleep(0)
  call flush(6)
  print *, trim(argument), trim(home)
end program undeclared_calls

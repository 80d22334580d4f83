! Legacy calls, undeclared or typed alone, of routines that gfortran and
! later flangs take as their own intrinsics; flang 19 calls these as
! external procedures.
program undeclared_extensions
  implicit none
  integer chdir, hostnm, unlink, system, ftell, getuid, getgid, irand, time
  integer(8) malloc
  real secnds, rand
  integer status
  integer(8) offset, address
  real elapsed
  character(len=64) host
  status = chdir('.') + hostnm(host) + unlink('qel-check-none') + system('true')
  call fseek(5, 0, 0, status)
  offset = ftell(5)
  address = malloc(8)
  call free(address)
  elapsed = secnds(0.0) + rand(0)
  print *, status, offset, getuid(), getgid(), irand(0), time(), elapsed
  call perror('qel-check')
  call flush(6)
end program undeclared_extensions

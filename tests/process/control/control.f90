! Process control as a Fortran program calls it.
program control
  use checks
  implicit none
  integer, external :: system, sh, fork, wait, kill
  external :: sleep, exit
  integer :: child, status, signum
  character(len=40) :: command

  command = 'exit 3'
  call check(system(command), 768, 'system exit 3')
  call check(system('   '), -1021, 'system blank')
  call check(sh('test "$0" = sh'), 0, 'sh runs /bin/sh')
  call check(sh('   '), 0, 'sh blank')

  child = fork()
  if (child == 0) call exit(6)
  call check(child > 0, 'fork in the parent')
  signum = 0
  call check(kill(child, signum), 0, 'kill probe of the child')
  call check(wait(status), child, 'wait for the child')
  call check(status, 6 * 256, 'status of the child')
  call check(wait(status), -10, 'wait without children')

  call check(kill(child, signum), 3, 'kill of a child that is gone')
  child = 0
  signum = -1
  call check(kill(child, signum), 22, 'kill with a bad signal')
  call sleep(0)
end program control

! Runs shell commands with system and sh and reads their wait status: the
! exit code in bits 8 to 15, the number of a signal that ended the command
! in the low 7 bits. Everything the program printed before a command comes
! before the command's own output.
!
! Runs under gfortran, flang-22 and flang-19.
program commands_example
  implicit none
  integer, external :: system, sh
  integer :: status

  print '(a)', 'the program, before the command'
  status = system('echo the command, in between')
  print '(a)', 'the program, after the command'
  call report('system(''echo ...'')', status)
  if (status /= 0) error stop 'echo must succeed'

  status = system('exit 3')
  call report('system(''exit 3'')', status)
  if (exit_code(status) /= 3) error stop 'exit code 3 expected'

  ! sh always runs /bin/sh; system runs $SHELL.
  status = sh('kill -TERM $$')
  call report('sh(''kill -TERM $$'')', status)
  if (iand(status, 127) /= 15) error stop 'SIGTERM expected'

  status = system('   ')
  call report('system of a blank command', status)
  if (status /= -1021) error stop '-1021 expected'

contains

  integer function exit_code(status)
    integer, intent(in) :: status
    exit_code = iand(ishft(status, -8), 255)
  end function exit_code

  subroutine report(what, status)
    character(len=*), intent(in) :: what
    integer, intent(in) :: status
    if (status < 0) then
      print '(2a, i0)', what, ': refused, ', status
    else if (iand(status, 127) /= 0) then
      print '(2a, i0, a, i0)', what, ': wait status ', status, ', ended by signal ', &
          iand(status, 127)
    else
      print '(2a, i0, a, i0)', what, ': wait status ', status, ', exit code ', exit_code(status)
    end if
  end subroutine report

end program commands_example

! The flush points reached from a function inside an I/O statement of the
! program's own (PRINT *, SYSTEM(C)): the statement holds its unit, and the
! routine must go on without it. Built by gfortran and by each flang; the
! first argument names the scenario, the second, for 'commands', says
! whether the units numbered above the statement's are flushed before the
! command ('above', flang) or not (gfortran, whose flush goes by unit
! number and waits at the held one). Standard output is compared byte for
! byte with the scenario's expected file.
module in_statement_calls
  implicit none
  integer, external :: system, sh, fork, wait
  external :: exit
contains

  ! Forks; the child ends at once with EXIT, inside the caller's statement.
  logical function forked_and_waited()
    integer :: child, status
    child = fork()
    if (child == 0) call exit(0)
    forked_and_waited = child > 0 .and. wait(status) == child .and. status == 0
  end function forked_and_waited

  ! Never returns.
  logical function ended()
    call exit(0)
    ended = .false.
  end function ended

end module in_statement_calls

program in_statement
  use checks
  use in_statement_calls
  implicit none
  character(len=16) :: scenario, above
  call get_command_argument(1, scenario)
  call get_command_argument(2, above)
  select case (scenario)
  case ('commands')
    call commands_in_statements()
  case ('fork')
    print '(a)', 'before the fork'
    print '(a, l1)', 'parent after the fork: ', forked_and_waited()
  case ('exit')
    print '(a)', 'before exit'
    print '(l1)', ended()
  case default
    error stop 'unknown scenario'
  end select

contains

  subroutine commands_in_statements()
    integer :: status
    character(len=16) :: line
    open (3, file='below.txt', status='replace')
    write (3, '(a)') 'below'
    open (12, file='above.txt', status='replace')
    write (12, '(a)') 'above'
    ! Outside a statement every unit is written first.
    status = system('cat below.txt above.txt > seen_first.txt')
    call check(status, 0, 'system outside a statement')
    call check(first_lines('seen_first.txt'), 'below above', 'what a command sees')

    write (3, '(a)') 'below again'
    write (12, '(a)') 'above again'
    print '(a, i0)', 'system: ', system('tail -qn 1 below.txt above.txt > seen.txt; exit 3')
    print '(a, i0)', 'sh: ', sh('exit 4')
    if (above == 'above') then
      call check(first_lines('seen.txt'), 'below again above again', &
                 'what a command inside PRINT sees')
    else
      call check(first_lines('seen.txt'), 'below again above', &
                 'what a command inside PRINT sees')
    end if
    ! The statement's unit is not 6: unit 6 is written first.
    print '(a)', 'before unit 3'
    write (3, '(a, i0)') 'unit 3: ', system('exit 5')
    close (3)
    close (12, status='delete')
    open (3, file='below.txt', status='old')
    read (3, '(a)') line
    read (3, '(a)') line
    read (3, '(a)') line
    call check(line, 'unit 3: 1280', 'the record of the statement')
    close (3, status='delete')
    print '(a)', 'done'
  end subroutine commands_in_statements

  ! The first two lines of a file, one blank between them; the file is
  ! deleted.
  function first_lines(path)
    character(len=*), intent(in) :: path
    character(len=32) :: first_lines
    character(len=16) :: one, two
    integer :: unit, iostat
    one = ''
    two = ''
    open (newunit=unit, file=path, status='old')
    read (unit, '(a)', iostat=iostat) one
    if (iostat == 0) read (unit, '(a)', iostat=iostat) two
    close (unit, status='delete')
    first_lines = trim(one)//' '//trim(two)
  end function first_lines

end program in_statement

! Output and input of the program's own units mixed with the library's
! character routines and its flush points. The scenario named by the first
! argument writes to standard output; the test compares it byte for byte.
program statement_order
  implicit none
  integer, external :: fputc, putc, getc, fgetc, system, sh, fork, wait
  external :: exit, abort
  character(len=32) :: scenario
  call get_command_argument(1, scenario)
  select case (scenario)
  case ('output')
    call output_in_order()
  case ('abort')
    print '(a)', 'last line'
    call abort()
  case ('characters')
    call copy_characters()
  case ('records-then-characters')
    call records_then_characters()
  case ('terminal')
    call terminal_queries()
  case default
    error stop 'unknown scenario'
  end select

contains

  subroutine output_in_order()
    integer :: status, child, wait_status
    print '(a)', 'line 1'
    status = fputc(6, 'X')
    status = fputc(6, new_line('a'))
    print '(a)', 'line 2'
    status = putc('P')
    status = putc(new_line('a'))
    status = system('echo from system')
    print '(a)', 'before fork'
    child = fork()
    if (child == 0) then
      print '(a)', 'from the child'
      call exit(0)
    end if
    status = wait(wait_status)
    status = sh('echo from sh')
    write (*, '(a)', advance='no') 'end'
    call exit(0)
  end subroutine

  ! Standard input to standard output, a character at a time.
  subroutine copy_characters()
    character :: ch
    integer :: status
    do while (getc(ch) == 0)
      status = putc(ch)
    end do
  end subroutine

  ! The first line with READ and PRINT, the rest with fgetc and fputc.
  subroutine records_then_characters()
    character(len=80) :: line
    character :: ch
    integer :: status
    read (5, '(a)') line
    print '(a)', trim(line)
    do while (fgetc(5, ch) == 0)
      status = fputc(6, ch)
    end do
  end subroutine

  ! On a terminal: the program's own preconnected units are on it.
  subroutine terminal_queries()
    logical, external :: isatty
    character(len=9), external :: ttynam
    integer, external :: getfd
    character(len=9) :: name
    logical :: input_is_terminal, output_is_terminal
    integer :: input_descriptor, output_descriptor
    ! Asked before the PRINT: a routine on unit 6 inside a statement on
    ! unit 6 would wait for that statement.
    input_is_terminal = isatty(5)
    output_is_terminal = isatty(6)
    name = ttynam(6)
    input_descriptor = getfd(5)
    output_descriptor = getfd(6)
    print '(2l2,1x,a,2(1x,i0))', input_is_terminal, output_is_terminal, name, &
      input_descriptor, output_descriptor
  end subroutine

end program statement_order

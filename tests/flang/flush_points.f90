! What a flang program's own output gets at the library's flush points, and
! from the character routines between its statements. The scenario named by
! the first argument writes to standard output and error, which the test
! compares byte for byte with the expected file.
program flush_points
  implicit none
  ! EXTERNAL: flang's own EXIT and ABORT would not reach the library.
  integer, external :: system, sh, fork, wait, putc, fputc, getc
  external :: exit, abort
  character(len=32) :: scenario
  call get_command_argument(1, scenario)
  select case (scenario)
  case ('output')
    call output_in_statement_order()
  case ('abort')
    print '(a)', 'last line'
    write (0, '(a)') 'and on standard error'
    call abort()
  case ('newunit')
    call new_units_after_closed_numbers('fork')
    call new_units_after_closed_numbers('abort')
  case default
    error stop 'unknown scenario'
  end select

contains

  subroutine output_in_statement_order()
    character(len=*), parameter :: numbered_path = 'flush_points.numbered'
    character(len=*), parameter :: new_path = 'flush_points.newunit'
    integer :: status, child, wait_status, new
    character(len=16) :: line
    character :: ch
    print '(a)', 'one'
    ! Characters through the library, between the program's own lines.
    call check_status(putc('1'))
    call check_status(fputc(6, '.'))
    call check_status(fputc(6, '5'))
    call check_status(putc(new_line('a')))
    status = system('echo two')
    write (*, '(a)', advance='no') 'three'
    status = sh('echo " four"')
    write (0, '(a)') 'five, on standard error'
    status = system('echo six >&2')
    ! Units the program opened: a command sees what they hold, and a child
    ! does not write their output a second time.
    open (12, file=numbered_path, status='replace')
    write (12, '(a)') 'seven, in a file'
    status = system('cat '//numbered_path)
    close (12, status='delete')
    open (newunit=new, file=new_path, status='replace')
    write (new, '(a)') 'ten, in a file, once'
    print '(a)', 'eight, before fork'
    child = fork()
    if (child == 0) then
      print '(a)', 'nine, from the child'
      call exit(0)
    end if
    status = wait(wait_status)
    close (new)
    status = system('cat '//new_path//'; rm '//new_path)
    ! Standard input: a line by READ, the next one copied by getc and putc.
    read (*, '(a)') line
    write (*, '(2a)') 'read: ', trim(line)
    write (*, '(a)', advance='no') 'copied: '
    do
      call check_status(getc(ch))
      call check_status(putc(ch))
      if (ch == new_line('a')) exit
    end do
    write (*, '(a)', advance='no') 'end'
    call exit(0)
  end subroutine

  ! NEWUNIT files past a run of 70 numbers closed again: their lines are
  ! written once when a child is forked (the parent's, before the fork) and
  ! kept when a child that wrote them aborts.
  subroutine new_units_after_closed_numbers(ending)
    character(len=*), intent(in) :: ending
    integer, parameter :: opened = 100, closed = 70
    integer :: units(opened), i, child, status, wait_status
    print '(2a)', 'after ', ending
    if (ending == 'fork') then
      call write_new_units()
      child = fork()
      if (child == 0) call exit(0)
    else
      child = fork()
      if (child == 0) then
        call write_new_units()
        call abort()
      end if
    end if
    status = wait(wait_status)
    if (ending == 'fork') then
      do i = closed + 1, opened
        close (units(i))
      end do
    end if
    call print_new_unit_files()
  contains
    subroutine write_new_units()
      character(len=24) :: name
      do i = 1, opened
        write (name, '(a, i0)') 'flush_points.new.', i
        open (newunit=units(i), file=name, status='replace')
      end do
      do i = 1, closed
        close (units(i), status='delete')
      end do
      do i = closed + 1, opened
        write (units(i), '(a, i0)') 'line ', i
      end do
    end subroutine
    subroutine print_new_unit_files()
      character(len=24) :: name
      character(len=16) :: line
      integer :: unit, ios
      do i = closed + 1, opened
        write (name, '(a, i0)') 'flush_points.new.', i
        open (newunit=unit, file=name, status='old', action='read')
        do
          read (unit, '(a)', iostat=ios) line
          if (ios /= 0) exit
          print '(3a)', trim(name), ': ', trim(line)
        end do
        close (unit, status='delete')
      end do
    end subroutine
  end subroutine

  subroutine check_status(status)
    integer, intent(in) :: status
    if (status /= 0) then
      write (0, '(a, i0)') 'a character routine failed: ', status
      error stop 1
    end if
  end subroutine

end program flush_points

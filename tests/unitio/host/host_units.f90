! The unit routines on units that the program opened with OPEN, checked
! against what the program's own READ, WRITE and INQUIRE see.
program host_units
  use checks
  implicit none
  integer, external :: fgetc, fputc, flush, fseek, ftell, getfd, fstat, ierrno
  integer(8), external :: ftello64
  integer, external :: fseeko64
  logical, external :: isatty
  character(len=20), external :: ttynam
  integer, parameter :: data_unit = 10, closed_unit = 12
  character(len=*), parameter :: path = 'host_units.dat'

  call output_lands_in_statement_order()
  call input_after_read_loses_nothing()
  call access_modes_are_checked()
  call closed_and_negative_units_are_refused()
  call new_units_are_served()
  call positions_agree_with_the_program()
  call fseek_moves_from_the_position_read_to()
  call handles_are_the_units_own()
  call flush_writes_the_units_output()
  open (data_unit, file=path)
  close (data_unit, status='delete')

contains

  subroutine output_lands_in_statement_order()
    character(len=40) :: line
    open (data_unit, file=path, status='replace', action='readwrite')
    write (data_unit, '(a)') 'first'
    call check(fputc(data_unit, 'X'), 0, 'fputc after WRITE')
    call check(fputc(data_unit, new_line('a')), 0, 'fputc of a newline')
    write (data_unit, '(a)') 'second'
    rewind (data_unit)
    read (data_unit, '(a)') line
    call check(line, 'first', 'first record')
    read (data_unit, '(a)') line
    call check(line, 'X', 'the characters, between the records')
    read (data_unit, '(a)') line
    call check(line, 'second', 'second record')
    close (data_unit)
  end subroutine

  subroutine input_after_read_loses_nothing()
    character(len=40) :: line
    character :: ch
    integer :: i
    call write_lines(200)
    open (data_unit, file=path, action='read')
    read (data_unit, '(a)') line
    call check(line, 'line 1', 'READ before fgetc')
    ! gfortran's read-ahead for its READ comes back to the file first.
    call check(fgetc(data_unit, ch), 0, 'fgetc after READ')
    call check(ch, 'l', 'first character of the second line')
    do i = 1, 5
      call check(fgetc(data_unit, ch), 0, 'fgetc within the line')
    end do
    call check(ch, '2', 'last character of the second line')
    call check(fgetc(data_unit, ch), 0, 'fgetc of the newline')
    call check(ichar(ch), 10, 'the newline')
    read (data_unit, '(a)') line
    call check(line, 'line 3', 'READ after fgetc')
    do i = 4, 200
      read (data_unit, '(a)') line
    end do
    ch = '#'
    call check(fgetc(data_unit, ch), -1, 'fgetc at end of file')
    call check(ch, '#', 'CH after end of file')
    close (data_unit)
  end subroutine

  subroutine access_modes_are_checked()
    character :: ch
    call write_lines(1)
    open (data_unit, file=path, action='read')
    call check(fputc(data_unit, 'Y'), 1028, 'fputc on a unit opened for reading')
    close (data_unit)
    open (data_unit, file=path, action='write', status='replace')
    call check(fgetc(data_unit, ch), 1029, 'fgetc on a unit opened for writing')
    close (data_unit)
    ! The same unit number again, on the same descriptor, another mode.
    open (data_unit, file=path, action='read')
    call check(fgetc(data_unit, ch), -1, 'fgetc on the unit reopened for reading')
    close (data_unit)
  end subroutine

  subroutine closed_and_negative_units_are_refused()
    integer, parameter :: nobodys(2) = [-3, -4000]
    integer :: statb(13), i
    character :: ch
    call check(fgetc(closed_unit, ch), 9, 'fgetc on a unit not open (EBADF)')
    call check(fputc(closed_unit, 'Z'), 9, 'fputc on a unit not open')
    call check(fseek(closed_unit, 0, 0), 9, 'fseek on a unit not open')
    call check(ftell(closed_unit), -9, 'ftell on a unit not open')
    call check(getfd(closed_unit), -1, 'getfd on a unit not open')
    call check(fstat(closed_unit, statb), 9, 'fstat on a unit not open')
    call check(flush(closed_unit), 0, 'flush on a unit not open')
    call check(.not. isatty(closed_unit), 'isatty on a unit not open')
    call check(ttynam(closed_unit), '', 'ttynam on a unit not open')
    ! Negative numbers that no runtime handed out: -3 is none gfortran gives,
    ! -4000 one it has not given.
    do i = 1, size(nobodys)
      call check(fgetc(nobodys(i), ch), 1001, 'fgetc on a negative number not open')
      call check(fputc(nobodys(i), 'Z'), 1001, 'fputc on a negative number not open')
      call check(fseek(nobodys(i), 0, 0), 1001, 'fseek on a negative number not open')
      call check(ftell(nobodys(i)), -1001, 'ftell on a negative number not open')
      call check(getfd(nobodys(i)), -1, 'getfd on a negative number not open')
      call check(ierrno(), 1001, 'getfd leaves 1001')
      call check(fstat(nobodys(i), statb), 1001, 'fstat on a negative number not open')
      call check(flush(nobodys(i)), 1001, 'flush on a negative number not open')
    end do
  end subroutine

  subroutine new_units_are_served()
    integer :: statb(13), new
    character :: ch
    character(len=16) :: line
    open (newunit=new, file=path, status='replace', action='readwrite')
    call check(new < 0, 'OPEN gives a negative NEWUNIT number')
    write (new, '(a)') 'abc'
    call check(fputc(new, 'Z'), 0, 'fputc on a NEWUNIT unit')
    call check(fputc(new, new_line('a')), 0, 'fputc of a newline on a NEWUNIT unit')
    call check(flush(new), 0, 'flush of a NEWUNIT unit')
    call check(ftell(new), 6, 'ftell of a NEWUNIT unit')
    call check(getfd(new) > 2, 'getfd of a NEWUNIT unit')
    call check(fstat(new, statb), 0, 'fstat of a NEWUNIT unit')
    call check(statb(8), 6, 'the size fstat gives')
    call check(fseek(new, 1, 0), 0, 'fseek on a NEWUNIT unit')
    call check(fgetc(new, ch), 0, 'fgetc on a NEWUNIT unit')
    call check(ch, 'b', 'the character fgetc reads')
    rewind (new)
    read (new, '(a)') line
    call check(line, 'abc', 'the WRITE')
    read (new, '(a)') line
    call check(line, 'Z', 'the characters')
    close (new)
  end subroutine

  subroutine positions_agree_with_the_program()
    character :: ch
    integer :: size
    call write_lines(3)
    open (data_unit, file=path, action='read', access='stream', form='unformatted')
    call check(fseek(data_unit, 7, 0), 0, 'fseek from the start')
    call check(ftell(data_unit), 7, 'ftell after fseek')
    call check(fgetc(data_unit, ch), 0, 'fgetc after fseek')
    call check(ch, 'l', 'the character at 7')
    call check(ftello64(data_unit), 8_8, 'ftello64 after fgetc')
    call check(fseek(data_unit, -2, 1), 0, 'fseek back from the logical position')
    call check(fgetc(data_unit, ch), 0, 'fgetc after fseek back')
    call check(ichar(ch), 10, 'the newline at 6')
    call check(fseeko64(data_unit, 0_8, 2), 0, 'fseeko64 to the end')
    inquire (data_unit, size=size)
    call check(ftell(data_unit), size, 'ftell at the end')
    call check(fseek(data_unit, 0, 3), 22, 'fseek with FROM 3 (EINVAL)')
    call check(fseek(data_unit, 0, 4), 22, 'fseek with FROM 4 (EINVAL)')
    close (data_unit)
  end subroutine

  ! A READ leaves gfortran holding read-ahead; fseek moves from where the
  ! READ ended, and the next READ begins where fseek put the unit.
  subroutine fseek_moves_from_the_position_read_to()
    character(len=40) :: line
    character(len=3) :: word
    call write_lines(3)
    open (data_unit, file=path, action='read', access='stream', form='formatted')
    read (data_unit, '(a3)', advance='no') word
    call check(fseek(data_unit, 7, 0), 0, 'fseek from the start after READ')
    read (data_unit, '(a)') line
    call check(line, 'line 2', 'READ after fseek from the start')
    rewind (data_unit)
    read (data_unit, '(a3)', advance='no') word
    call check(fseek(data_unit, 4, 1), 0, 'fseek from the position after READ')
    read (data_unit, '(a)') line
    call check(line, 'line 2', 'READ after fseek from the position')
    close (data_unit)
  end subroutine

  subroutine handles_are_the_units_own()
    integer :: statb(13), size
    integer(8) :: stream
    integer(8), external :: getfilep
    call write_lines(5)
    open (data_unit, file=path, action='read')
    call check(getfd(data_unit), fnum(data_unit), 'getfd is the unit''s descriptor')
    call check(fstat(data_unit, statb), 0, 'fstat')
    inquire (data_unit, size=size)
    call check(statb(8), size, 'fstat size')
    call check(.not. isatty(data_unit), 'isatty of a file')
    call check(ttynam(data_unit), '', 'ttynam of a file')
    stream = getfilep(data_unit)
    call check(stream /= -1_8, 'getfilep gives a stream')
    call check(getfilep(data_unit) == stream, 'getfilep gives the same stream again')
    close (data_unit)
  end subroutine

  subroutine flush_writes_the_units_output()
    integer :: statb(13)
    open (data_unit, file=path, status='replace', action='write')
    write (data_unit, '(a)') 'pending'
    call check(flush(data_unit), 0, 'flush')
    call check(stat(path, statb), 0, 'stat of the file')
    call check(statb(8), 8, 'size after flush')
    close (data_unit)
  end subroutine

  subroutine write_lines(count)
    integer, intent(in) :: count
    integer :: i
    open (data_unit, file=path, status='replace', action='write')
    do i = 1, count
      write (data_unit, '(a, i0)') 'line ', i
    end do
    close (data_unit)
  end subroutine

end program host_units

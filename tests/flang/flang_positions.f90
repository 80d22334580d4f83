! ftell and fseek on flang's units: stream-access units have positions
! (flang's POS= less 1), and unformatted ones are moved by a READ or WRITE
! with POS= that leaves the file as it is; fseek on every other unit, and
! ftell on every other access, give EBADF; no unit of flang's gets a stream.
program flang_positions
  use checks
  implicit none
  integer, external :: ftell, fseek, fseeko64, fgetc, fputc
  integer(8), external :: ftello64, getfilep
  integer, parameter :: ebadf = 9, einval = 22, eoverflow = 75
  character(len=*), parameter :: text = 'abcdef'//new_line('a')

  call stream_positions_follow_the_statements()
  call formatted_streams_are_not_moved()
  call unformatted_streams_move_anywhere()
  call positions_beyond_32_bits()
  call other_units_have_no_position()

contains

  subroutine stream_positions_follow_the_statements()
    character(len=*), parameter :: path = 'flang_positions.formatted'
    character(len=8) :: line
    character :: ch
    open (10, file=path, access='stream', form='formatted', status='replace')
    call check(ftell(10), 0, 'ftell of a new stream file')
    write (10, '(a)') 'abc'
    call check(ftell(10), 4, 'ftell after a record and its newline')
    call check(fputc(10, 'd'), 0, 'fputc of d')
    write (10, '(a)', advance='no') 'ef'
    call check(ftell(10), 7, 'ftell after fputc and a WRITE without advance')
    call check(ftello64(10), 7_8, 'ftello64 likewise')
    rewind (10)
    call check(ftell(10), 0, 'ftell after REWIND')
    read (10, '(a)') line
    call check(ftell(10), 4, 'ftell after READ of the first line')
    call check(fgetc(10, ch), 0, 'fgetc of d')
    call check(ftell(10), 5, 'ftell after fgetc')
    read (10, '(a)') line
    call check(line, 'ef', 'READ of the rest, after fgetc')
    call check(ftell(10), 7, 'ftell at the end of a last line without newline')
    call check(getfilep(10), -1_8, 'getfilep of a stream unit')
    close (10, status='delete')

    open (11, file=path, access='stream', form='unformatted', status='replace')
    write (11) 'hello', 12345
    call check(ftell(11), 9, 'ftell after an unformatted WRITE')
    close (11, status='delete')
  end subroutine

  ! After a POS= in a formatted stream file flang-19 reads wrongly, and its
  ! formatted WRITE ends the file where it leaves the unit: fseek refuses
  ! both ways, and the unit and its file stay as they were.
  subroutine formatted_streams_are_not_moved()
    character(len=*), parameter :: path = 'flang_positions.formatted'
    character(len=10), parameter :: actions(*) = [character(len=10) :: 'readwrite', 'write']
    character :: ch
    integer :: i
    call write_file(path, text)
    do i = 1, size(actions)
      open (10, file=path, access='stream', form='formatted', action=actions(i))
      call check(fseek(10, 0, 0), ebadf, 'fseek of a formatted stream unit, '//trim(actions(i)))
      call check(fseeko64(10, 0_8, 2), ebadf, 'fseeko64 of a formatted stream unit, '//trim(actions(i)))
      close (10)
    end do
    open (10, file=path, access='stream', form='formatted')
    call check(fgetc(10, ch), 0, 'fgetc of a')
    call check(fseek(10, 3, 0), ebadf, 'fseek of a formatted stream unit')
    call check(ftell(10), 1, 'ftell after the refused fseek')
    call check(fgetc(10, ch), 0, 'fgetc after the refused fseek')
    call check(ch, 'b', 'the character after the refused fseek')
    close (10)
    call check(file_text(path, len(text)), text, 'the file after the refused fseeks')
    call delete_file(path)
  end subroutine

  ! Rows on one unit in turn: offset, from, status, ftell after, then what
  ! the program's own READ of one byte gives (its IOSTAT, and the byte).
  ! Open both ways, the unit moves by a READ that reads nothing.
  subroutine unformatted_streams_move_anywhere()
    character(len=*), parameter :: path = 'flang_positions.unformatted'
    type :: row
      integer :: offset, from, status, position, read
      character :: ch
    end type
    type(row), parameter :: rows(*) = [ &
      row(2, 0, 0, 2, 0, 'c'), &
      row(-2, 1, 0, 1, 0, 'b'), &
      row(-1, 2, 0, 6, 0, new_line('a')), &
      row(0, 2, 0, 7, -1, '#'), &
      row(0, 0, 0, 0, 0, 'a'), &
      row(3, 2, 0, 10, -1, '#'), &
      row(-2, 0, einval, 10, -1, '#'), &
      row(-11, 1, einval, 10, -1, '#'), &
      row(-8, 2, einval, 10, -1, '#'), &
      row(1, 0, 0, 1, 0, 'b'), &
      row(0, 3, einval, 2, 0, 'c')]
    character(len=40) :: what
    character :: ch
    integer :: i, ios
    ! The unit's own output is still pending at the first row.
    open (11, file=path, access='stream', form='unformatted', status='replace')
    write (11) text
    do i = 1, size(rows)
      write (what, '(a, i0, a, i0, a)') 'fseek by ', rows(i)%offset, ' from ', rows(i)%from, ','
      call check(fseek(11, rows(i)%offset, rows(i)%from), rows(i)%status, trim(what)//' status')
      call check(ftell(11), rows(i)%position, trim(what)//' ftell')
      ch = '#'
      read (11, iostat=ios) ch
      call check(ios, rows(i)%read, trim(what)//' READ')
      call check(ch, rows(i)%ch, trim(what)//' byte read')
    end do
    call check(fseek(11, 0, 2), 0, 'fseek to the end')
    write (11) 'x'
    close (11)
    call check(file_text(path, len(text) + 1), text//'x', 'the file after a WRITE at the end')

    ! Open for writing only, the unit moves by a WRITE that writes nothing.
    open (11, file=path, access='stream', form='unformatted', status='replace', action='write')
    write (11) 'hello'
    call check(fseek(11, 1, 0), 0, 'fseek of a write-only unit')
    write (11) 'X'
    call check(fseek(11, 10, 2), 0, 'fseek of a write-only unit past its end')
    call check(ftell(11), 15, 'ftell past the end')
    close (11)
    call check(file_text(path, 5), 'hXllo', 'the file after fseek and WRITE')
    call delete_file(path)
  end subroutine

  ! The narrow routines refuse what 32 bits do not hold, and the unit stays.
  subroutine positions_beyond_32_bits()
    character(len=*), parameter :: path = 'flang_positions.wide'
    integer(8), parameter :: far = 3000000000_8
    call write_file(path, text)
    open (11, file=path, access='stream', form='unformatted', action='read')
    call check(fseeko64(11, far, 0), 0, 'fseeko64 beyond 32 bits')
    call check(ftello64(11), far, 'ftello64 beyond 32 bits')
    call check(ftell(11), -eoverflow, 'ftell beyond 32 bits')
    call check(fseek(11, 0, 1), eoverflow, 'fseek to a position beyond 32 bits')
    call check(ftello64(11), far, 'ftello64 after the refused fseek')
    call check(fseeko64(11, -far + 2, 1), 0, 'fseeko64 back into the file')
    call check(ftell(11), 2, 'ftell back in the file')
    close (11)
    call delete_file(path)
  end subroutine

  subroutine other_units_have_no_position()
    character(len=*), parameter :: path = 'flang_positions.other'
    call write_file(path, text)
    open (12, file=path, access='sequential')
    call has_no_position(12, ebadf, 'a sequential unit')
    close (12)
    open (12, file=path, access='direct', form='formatted', recl=4)
    call has_no_position(12, ebadf, 'a direct-access unit')
    close (12, status='delete')
    call has_no_position(6, ebadf, 'preconnected unit 6')
    call has_no_position(13, ebadf, 'a unit not open')
  end subroutine

  subroutine write_file(path, contents)
    character(len=*), intent(in) :: path, contents
    open (15, file=path, access='stream', form='unformatted', status='replace')
    write (15) contents
    close (15)
  end subroutine

  include 'position_files.inc'

end program flang_positions

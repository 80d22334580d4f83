! ftell and fseek on flang's units: sequential and stream units have
! positions (flang's POS= less 1); stream units move anywhere by a READ or
! WRITE with POS= that leaves the file as it is, sequential formatted ones
! to the start, the end and where they are; a direct-access unit and the
! preconnected ones give EBADF; no unit of flang's gets a stream.
program flang_positions
  use checks
  implicit none
  integer, external :: ftell, fseek, fseeko64, fgetc, fputc
  integer(8), external :: ftello64, getfilep
  integer, parameter :: ebadf = 9, einval = 22, eoverflow = 75, enotsup = 95
  character(len=*), parameter :: text = 'abcdef'//new_line('a')

  call stream_positions_follow_the_statements()
  call formatted_streams_move_to_their_start()
  call sequential_units_move_where_records_allow()
  call appending_appends()
  call unformatted_streams_take_characters()
  call unformatted_streams_move_anywhere()
  call positions_beyond_32_bits()
  call other_units_have_no_position()
  call units_have_their_files_status(2, .false.)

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

  ! A formatted stream unit moves to its start and stays where it is; any
  ! other move is refused, the unit and its file as they were.
  subroutine formatted_streams_move_to_their_start()
    character(len=*), parameter :: path = 'flang_positions.formatted'
    character(len=10), parameter :: actions(*) = [character(len=10) :: 'readwrite', 'write']
    character(len=8) :: line
    character :: ch
    integer :: i
    call write_file(path, text)
    do i = 1, size(actions)
      open (10, file=path, access='stream', form='formatted', action=actions(i))
      call check(fseek(10, 3, 0), enotsup, 'fseek into a formatted stream, '//trim(actions(i)))
      call check(fseeko64(10, 0_8, 2), enotsup, 'fseeko64 to the end, '//trim(actions(i)))
      call check(fseek(10, 0, 1), 0, 'fseek to where it is, '//trim(actions(i)))
      close (10)
    end do
    open (10, file=path, access='stream', form='formatted')
    call check(fgetc(10, ch), 0, 'fgetc of a')
    call check(fseek(10, 3, 0), enotsup, 'fseek of a formatted stream unit')
    call check(ftell(10), 1, 'ftell after the refused fseek')
    call check(fgetc(10, ch), 0, 'fgetc after the refused fseek')
    call check(ch, 'b', 'the character after the refused fseek')
    call check(fseek(10, 0, 0), 0, 'fseek to the start')
    call check(ftell(10), 0, 'ftell at the start')
    read (10, '(a)') line
    call check(line, 'abcdef', 'READ after the fseek to the start')
    close (10)
    call check(file_text(path, len(text)), text, 'the file after the fseeks')
    call delete_file(path)
  end subroutine

  ! A sequential formatted unit moves where its records allow: rows of
  ! offset, from, status, ftell after, and the program's own READ after it.
  subroutine sequential_units_move_where_records_allow()
    character(len=*), parameter :: path = 'flang_positions.sequential'
    type :: row
      integer :: offset, from, status, position, read
      character(len=8) :: line
    end type
    type(row), parameter :: rows(*) = [ &
      row(0, 1, 0, 4, 0, 'def'), &
      row(0, 0, 0, 0, 0, 'abc'), &
      row(4, 0, 0, 4, 0, 'def'), &
      row(0, 2, 0, 8, -1, '#'), &
      row(0, 0, 0, 0, 0, 'abc'), &
      row(2, 1, enotsup, 4, 0, 'def'), &
      row(-1, 2, enotsup, 8, -1, '#'), &
      row(1, 0, enotsup, 8, -1, '#'), &
      row(-1, 0, einval, 8, -1, '#'), &
      row(0, 3, einval, 8, -1, '#')]
    character(len=40) :: what
    character(len=8) :: line
    integer :: i, ios
    call write_file(path, 'abc'//new_line('a')//'def'//new_line('a'))
    open (12, file=path, status='old')
    read (12, '(a)') line
    do i = 1, size(rows)
      write (what, '(a, i0, a, i0, a)') 'fseek by ', rows(i)%offset, ' from ', rows(i)%from, ','
      call check(fseek(12, rows(i)%offset, rows(i)%from), rows(i)%status, trim(what)//' status')
      call check(ftell(12), rows(i)%position, trim(what)//' ftell')
      line = '#'
      read (12, '(a)', iostat=ios) line
      call check(ios, rows(i)%read, trim(what)//' READ')
      call check(line, rows(i)%line, trim(what)//' line read')
      if (ios /= 0) backspace (12)
    end do
    close (12)
    ! Open only for writing, the end cannot be found; the start can.
    open (12, file=path, status='old', action='write')
    call check(fseek(12, 0, 2), enotsup, 'fseek to the end of a write-only sequential unit')
    call check(fseek(12, 0, 0), 0, 'fseek to the start of a write-only sequential unit')
    close (12)
    call check(file_text(path, 8), 'abc'//new_line('a')//'def'//new_line('a'), 'the file kept')
    call delete_file(path)
  end subroutine

  ! The append idiom of legacy programs: each run adds its record after the
  ! header and the records before, also a NEWUNIT unit, a unit just read
  ! without advance and one just written.
  subroutine appending_appends()
    character(len=*), parameter :: path = 'flang_positions.appended'
    character(len=8) :: line
    integer :: run, u
    open (4, file=path, status='replace')
    write (4, '(a)') 'header'
    close (4)
    do run = 1, 3
      open (4, file=path, status='old')
      call check(fseek(4, 0, 2), 0, 'fseek to the end before a run''s record')
      write (4, '(a, i0)') 'run ', run
      close (4)
    end do
    open (newunit=u, file=path, status='old')
    read (u, '(a)', advance='no') line(1:2)
    call check(fseek(u, 0, 2), 0, 'fseek to the end after a READ without advance')
    call check(ftell(u), 25, 'ftell at the end')
    write (u, '(a)') 'more'
    call check(fseek(u, 0, 2), 0, 'fseek to the end after a WRITE')
    write (u, '(a)') 'last'
    close (u)
    call check(file_text(path, 35), 'header'//new_line('a')//'run 1'//new_line('a')// &
      'run 2'//new_line('a')//'run 3'//new_line('a')//'more'//new_line('a')//'last'// &
      new_line('a'), 'the file after the runs')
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

  ! One unit takes fseek, ftell, fgetc, fputc and its own READ and WRITE
  ! in any order, with the right bytes.
  subroutine unformatted_streams_take_characters()
    character(len=*), parameter :: path = 'flang_positions.bytes'
    character(len=*), parameter :: records = 'flang_positions.records'
    character(len=6) :: line
    character :: ch
    call write_file(path, text)
    open (11, file=path, access='stream', form='unformatted')
    call check(fgetc(11, ch), 0, 'fgetc of a')
    call check(ch, 'a', 'the first byte')
    call check(ftell(11), 1, 'ftell after fgetc')
    call check(fseek(11, 3, 0), 0, 'fseek to d')
    call check(fgetc(11, ch), 0, 'fgetc of d')
    call check(ch, 'd', 'the byte after fseek')
    call check(fputc(11, 'E'), 0, 'fputc over e')
    call check(ftell(11), 5, 'ftell after fputc')
    read (11) ch
    call check(ch, 'f', 'READ after fputc')
    call check(fseek(11, 0, 2), 0, 'fseek to the end')
    call check(fgetc(11, ch), -1, 'fgetc at the end')
    call check(fputc(11, new_line('a')), 0, 'fputc of a newline at the end')
    call check(ftell(11), 8, 'ftell after the newline')
    call check(fseek(11, 1, 0), 0, 'fseek back to b')
    write (11) 'B'
    call check(fgetc(11, ch), 0, 'fgetc after a WRITE')
    call check(ch, 'c', 'the byte after the WRITE')
    close (11)
    ! Opened again as a sequential unformatted unit, the number last seen as
    ! an unformatted stream takes no byte: a byte's WRITE would end its file.
    open (11, file=records, form='unformatted', status='replace')
    write (11) 'record'
    rewind (11)
    call check(fputc(11, 'x'), ebadf, 'fputc of a sequential unformatted unit')
    call check(fgetc(11, ch), ebadf, 'fgetc of a sequential unformatted unit')
    read (11) line
    call check(line, 'record', 'the record after the refused characters')
    close (11, status='delete')
    ! Opened again in the other form, the unit passes its characters as such.
    open (11, file=path, access='stream', form='formatted')
    call check(fgetc(11, ch), 0, 'fgetc of the formatted unit')
    call check(fgetc(11, ch), 0, 'fgetc of the formatted unit again')
    call check(ch, 'B', 'the second character, formatted')
    close (11)
    open (11, file=path, access='sequential', form='formatted')
    call check(fgetc(11, ch), 0, 'fgetc of the sequential unit')
    call check(ch, 'a', 'the first character, sequential')
    close (11)
    call check(file_text(path, 8), 'aBcdEf'//new_line('a')//new_line('a'), 'the file of bytes')
    call delete_file(path)
  end subroutine

  subroutine other_units_have_no_position()
    character(len=*), parameter :: path = 'flang_positions.other'
    character :: ch
    ! A sequential unformatted unit passes no single characters, in either
    ! form, and its file stays as it was.
    call write_file(path, text)
    open (12, file=path, form='unformatted')
    call check(fputc(12, 'x'), ebadf, 'fputc on a sequential unformatted unit')
    call check(fgetc(12, ch), ebadf, 'fgetc on a sequential unformatted unit')
    close (12)
    call check(file_text(path, len(text)), text, 'the sequential unformatted file')
    ! A direct-access unit tells where its last record ended, and does not
    ! move: its next statement goes where its REC= says.
    open (12, file=path, access='direct', form='formatted', recl=4)
    write (12, '(a)', rec=2) 'efgh'
    call check(ftell(12), 8, 'ftell of a direct-access unit')
    call check(fseek(12, 0, 0), ebadf, 'fseek of a direct-access unit')
    call check(fputc(12, 'x'), ebadf, 'fputc on a direct-access unit')
    call check(fgetc(12, ch), ebadf, 'fgetc on a direct-access unit')
    call check(ftell(12), 8, 'ftell after the refused characters')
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

! ftell and fseek on the units of a flang-22 program that has flang's own
! FTELL and FSEEK (it calls its FTELL intrinsic, in flang_position below):
! every unit opened with OPEN has a position, whatever its access and form,
! and moving back on a unit just written loses none of its records; the
! preconnected units, and a unit on a pipe, have none.
program flang_positions22
  use checks
  implicit none
  integer, external :: ftell, fseek, fseeko64
  integer(8), external :: ftello64, flang_position
  integer, parameter :: ebadf = 9, einval = 22, espipe = 29, eoverflow = 75
  character(len=*), parameter :: text = 'abc'//new_line('a')//'defgh'//new_line('a')

  call check(flang_position(13), -1_8, "flang's own FTELL of a unit not open")
  call sequential_units_move_anywhere()
  call records_written_stay_after_a_move_back()
  call writing_goes_on_where_the_unit_moved()
  call positions_beyond_32_bits()
  call direct_and_formatted_stream_units()
  call units_without_positions()
  call units_have_their_files_status(0, .true.)

contains

  ! Rows on one unit in turn: offset, from, status, ftell after, then what
  ! the program's own READ of a line gives (its IOSTAT, and the line). Once
  ! on a unit whose records are still in flang's buffer, once read-only.
  subroutine sequential_units_move_anywhere()
    character(len=*), parameter :: path = 'flang_positions22.sequential'
    type :: row
      integer :: offset, from, status, position, read
      character(len=8) :: line
    end type
    type(row), parameter :: rows(*) = [ &
      row(0, 0, 0, 0, 0, 'abc'), &
      row(2, 1, 0, 6, 0, 'fgh'), &
      row(-6, 1, 0, 4, 0, 'defgh'), &
      row(0, 2, 0, 10, -1, '#'), &
      row(-4, 2, 0, 6, 0, 'fgh'), &
      row(5, 2, 0, 15, -1, '#'), &
      row(1, 0, 0, 1, 0, 'bc'), &
      row(-1, 0, einval, 4, 0, 'defgh'), &
      row(-11, 1, einval, 10, -1, '#'), &
      row(-20, 2, einval, 10, -1, '#'), &
      row(0, 3, einval, 10, -1, '#'), &
      row(6, 0, 0, 6, 0, 'fgh')]
    character(len=10), parameter :: actions(*) = [character(len=10) :: 'readwrite', 'read']
    character(len=60) :: what
    character(len=8) :: line
    integer :: i, j, ios
    do j = 1, size(actions)
      if (actions(j) == 'read') then
        open (10, file=path, status='old', action='read')
      else
        open (10, file=path, status='replace')
        write (10, '(a)') 'abc'
        write (10, '(a)') 'defgh'
      end if
      do i = 1, size(rows)
        write (what, '(a, a, i0, a, i0, a)') trim(actions(j)), ', fseek by ', rows(i)%offset, &
          ' from ', rows(i)%from, ','
        call check(fseek(10, rows(i)%offset, rows(i)%from), rows(i)%status, trim(what)//' status')
        call check(ftell(10), rows(i)%position, trim(what)//' ftell')
        line = '#'
        read (10, '(a)', iostat=ios) line
        call check(ios, rows(i)%read, trim(what)//' READ')
        call check(line, rows(i)%line, trim(what)//' line read')
      end do
      close (10)
      call check(file_text(path, len(text)), text, 'the file after the moves, '//trim(actions(j)))
    end do
    call delete_file(path)
  end subroutine

  ! flang ends a file just written where the unit is at the next READ or
  ! the CLOSE: after a move back, all its records are still there.
  subroutine records_written_stay_after_a_move_back()
    character(len=*), parameter :: path = 'flang_positions22.written'
    character(len=10), parameter :: accesses(*) = [character(len=10) :: &
      'sequential', 'sequential', 'stream', 'stream']
    character(len=11), parameter :: forms(*) = [character(len=11) :: &
      'formatted', 'unformatted', 'formatted', 'unformatted']
    ! Each unformatted sequential record has a 4-byte length before and after.
    integer, parameter :: sizes(*) = [10, 24, 10, 8]
    character(len=40) :: what
    character(len=5) :: second
    integer(8) :: bytes
    integer :: i, first_end
    do i = 1, size(accesses)
      what = trim(accesses(i))//' '//trim(forms(i))
      open (10, file=path, access=accesses(i), form=forms(i), status='replace')
      if (forms(i) == 'formatted') then
        write (10, '(a)') 'abc'
        first_end = ftell(10)
        write (10, '(a)') 'defgh'
      else
        write (10) 'abc'
        first_end = ftell(10)
        write (10) 'defgh'
      end if
      call check(fseek(10, first_end, 0), 0, 'fseek to the second record, '//trim(what))
      second = '#'
      if (forms(i) == 'formatted') then
        read (10, '(a)') second
      else
        read (10) second
      end if
      call check(second, 'defgh', 'the second record read again, '//trim(what))
      call check(fseek(10, 0, 0), 0, 'fseek to the start, '//trim(what))
      close (10)
      inquire (file=path, size=bytes)
      call check(bytes, int(sizes(i), 8), 'size after a move back and CLOSE, '//trim(what))
    end do
    call delete_file(path)
  end subroutine

  ! Rows: how the file is written, the fseek, what is written after it and
  ! the file that results. A record written where the unit moved is the
  ! file's last, as after the program's own REWIND or BACKSPACE; a record
  ! half written is ended before the unit moves.
  subroutine writing_goes_on_where_the_unit_moved()
    character(len=*), parameter :: path = 'flang_positions22.rewritten'
    character, parameter :: nl = new_line('a')
    type :: row
      character(len=10) :: action
      logical :: half_record
      integer :: offset, from
      character(len=12) :: after
    end type
    type(row), parameter :: rows(*) = [ &
      row('readwrite', .false., 1, 0, 'a'//'X'//nl), &
      row('readwrite', .false., -2, 1, 'abc'//nl//'defgX'//nl), &
      row('write', .false., 6, 0, 'abc'//nl//'de'//'X'//nl), &
      row('readwrite', .true., 0, 1, 'abc'//'X'//nl), &
      row('write', .true., -1, 2, 'abc'//'X'//nl)]
    integer :: i, length
    do i = 1, size(rows)
      open (10, file=path, status='replace', action=rows(i)%action)
      if (rows(i)%half_record) then
        write (10, '(a)', advance='no') 'abc'
      else
        write (10, '(a)') 'abc'
        write (10, '(a)') 'defgh'
      end if
      call check(fseek(10, rows(i)%offset, rows(i)%from), 0, 'fseek before writing')
      write (10, '(a)') 'X'
      close (10)
      length = len_trim(rows(i)%after)
      call check(file_text(path, length), rows(i)%after(1:length), 'the file written after fseek')
    end do

    ! Past the end, the gap holds zeros.
    open (10, file=path, status='replace', action='write')
    write (10, '(a)') 'abc'
    call check(fseek(10, 6, 0), 0, 'fseek past the end')
    call check(ftell(10), 6, 'ftell past the end')
    write (10, '(a)') 'X'
    close (10)
    call check(file_text(path, 8), 'abc'//nl//achar(0)//achar(0)//'X'//nl, 'the file with a gap')
    call delete_file(path)
  end subroutine

  ! The narrow routines refuse what 32 bits do not hold, and the unit stays;
  ! a REWIND leaves the file as long as it was.
  subroutine positions_beyond_32_bits()
    character(len=*), parameter :: path = 'flang_positions22.wide'
    integer(8), parameter :: far = 3000000000_8
    character(len=8) :: line
    open (11, file=path, status='replace')
    write (11, '(a)') 'abc'
    write (11, '(a)') 'defgh'
    call check(fseeko64(11, far, 0), 0, 'fseeko64 beyond 32 bits')
    call check(ftello64(11), far, 'ftello64 beyond 32 bits')
    call check(ftell(11), -eoverflow, 'ftell beyond 32 bits')
    call check(fseek(11, 0, 1), eoverflow, 'fseek to a position beyond 32 bits')
    call check(fseek(11, 0, 0), 0, 'fseek back to the start')
    call check(fseeko64(11, far, 1), 0, 'fseeko64 beyond 32 bits again')
    call check(fseek(11, -1, 2), 0, 'fseek from the end')
    call check(ftell(11), 9, 'ftell from the end')
    read (11, '(a)') line
    call check(line, '', 'the empty rest of the last line')
    close (11)
    call check(file_text(path, len(text)), text, 'the file after moves beyond 32 bits')
    call delete_file(path)
  end subroutine

  ! A direct-access unit's next statement goes where its REC= says; a
  ! formatted stream moves as a sequential unit does.
  subroutine direct_and_formatted_stream_units()
    character(len=*), parameter :: path = 'flang_positions22.direct'
    character(len=8) :: line
    open (12, file=path, access='direct', form='formatted', recl=4, status='replace')
    write (12, '(a)', rec=1) 'abcd'
    write (12, '(a)', rec=3) 'ijkl'
    call check(ftell(12), 12, 'ftell after the third record')
    call check(fseek(12, 2, 0), 0, 'fseek of a direct-access unit')
    call check(ftell(12), 2, 'ftell of a direct-access unit')
    read (12, '(a)', rec=3) line
    call check(line, 'ijkl', 'READ of the third record after fseek')
    close (12, status='delete')

    open (12, file=path, access='stream', form='formatted', status='replace')
    write (12, '(a)') 'abc'
    write (12, '(a)') 'defgh'
    call check(fseek(12, 5, 0), 0, 'fseek of a formatted stream unit')
    read (12, '(a)') line
    call check(line, 'efgh', 'READ of a formatted stream after fseek')
    call check(ftell(12), 10, 'ftell of a formatted stream unit')
    close (12)
    call check(file_text(path, len(text)), text, 'the formatted stream file')
    call delete_file(path)
  end subroutine

  subroutine units_without_positions()
    character(len=*), parameter :: path = 'flang_positions22.pipe'
    call has_no_position(6, ebadf, 'preconnected unit 6')
    call has_no_position(5, ebadf, 'preconnected unit 5')
    call has_no_position(13, ebadf, 'a unit not open')
    call execute_command_line('rm -f '//path//' && mkfifo '//path)
    ! Open both ways, a FIFO does not wait for a peer.
    open (13, file=path, action='readwrite')
    call has_no_position(13, espipe, 'a unit on a FIFO')
    close (13, status='delete')
  end subroutine

  include 'position_files.inc'

end program flang_positions22

! flang's own FTELL intrinsic: calling it links the member of flang's
! runtime that has its FTELL and FSEEK, and the library finds them.
integer(8) function flang_position(unit)
  implicit none
  integer, intent(in) :: unit
  flang_position = ftell(unit)
end function flang_position

! A flang program started with the arguments "first" and "second" calls the
! library's routines of the names that flang's runtime defines as well.
! SLEEP and SIGNAL are declared EXTERNAL: flang's own would pull in the
! member of its runtime that defines access_, fdate_, flush_, getarg_,
! getlog_ and iargc_ too, and the program would call those.
module signal_deliveries
  implicit none
  integer :: deliveries = 0
contains
  subroutine on_signal(number)
    integer, intent(in) :: number
    if (number > 0) deliveries = deliveries + 1
  end subroutine on_signal
end module signal_deliveries

program library_routines
  use checks
  use signal_deliveries
  use, intrinsic :: iso_c_binding, only: c_int, c_intptr_t, c_funloc
  implicit none
  interface
    integer(c_int) function raise(sig) bind(c, name='raise')
      import :: c_int
      integer(c_int), value :: sig
    end function raise
  end interface
  integer, external :: access, iargc, flush, sleep, fputc, fgetc, ftell, getfd, ierrno
  integer(c_intptr_t), external :: signal
  character(len=24), external :: fdate, ctime
  integer, external :: time
  external :: getarg

  call names_reach_the_library()
  call units_flang_holds_pass_characters()
  call every_byte_passes('sequential')
  call every_byte_passes('stream')
  call new_units_are_served()

contains

  subroutine names_reach_the_library()
    integer, parameter :: sigusr1 = 10
    character(len=*), parameter :: path = 'library_routines.dat'
    ! Long enough for the path of the program, wherever the tree is.
    character(len=4096) :: argument
    character(len=24) :: date
    integer :: before
    integer(c_intptr_t) :: handler

    open (10, file=path, status='replace')
    close (10)
    call check(access(path, 'r'), 0, 'access of a file that exists')
    call check(access(path, ' '), 0, 'access with a blank mode')
    call check(access('library_routines.missing', 'r'), 2, 'access of a missing file (ENOENT)')
    call check(access(path, 'q'), 22, 'access with a letter not in rwx (EINVAL)')
    open (10, file=path)
    close (10, status='delete')

    call check(iargc(), 2, 'iargc')
    call getarg(1, argument)
    call check(argument, 'first', 'getarg 1')
    call getarg(2, argument)
    call check(argument, 'second', 'getarg 2')
    argument = 'x'
    call getarg(3, argument)
    call check(argument, '', 'getarg past the last argument')
    call getarg(0, argument)
    call check(index(argument, '_library_routines') > 0, 'getarg 0 is the command name')

    call check(flush(-1), 1001, 'flush of a negative unit')
    call check(flush(13), 0, 'flush of a unit not open')
    call check(sleep(0), 0, 'sleep(0)')

    call check(signal(sigusr1, on_signal, -1), 0_c_intptr_t, 'signal finds the default')
    call check(raise(sigusr1), 0_c_int, 'raise SIGUSR1')
    call check(deliveries, 1, 'the Fortran handler ran')
    handler = transfer(c_funloc(on_signal), handler)
    call check(signal(sigusr1, on_signal, 0), handler, 'signal returns the Fortran handler')
    call check(signal(65, on_signal, -1), -22_c_intptr_t, 'signal 65 (minus EINVAL)')

    ! The same second on both sides, or the next one.
    before = time()
    date = fdate()
    if (date /= ctime(before)) call check(date, ctime(before + 1), 'fdate is the date text of now')
  end subroutine

  ! On flang's units characters pass through flang's own statements: in
  ! statement order with its WRITE and READ, a newline ending its record.
  ! The modes are checked; what cannot pass (an unformatted unit, a unit
  ! open nowhere, a position) is refused, and no file is made.
  ! A NEWUNIT number is negative: it is flang's like any other unit, and a
  ! negative number nobody opened is refused with 1001.
  subroutine new_units_are_served()
    character(len=*), parameter :: path = 'library_routines.new'
    character(len=40) :: line
    character :: ch
    integer :: new

    open (newunit=new, file=path, status='replace', action='write')
    call check(new < 0, 'OPEN gives a negative NEWUNIT number')
    write (new, '(a)') 'by WRITE'
    call put_text(new, 'by fputc'//new_line('a'))
    call check(flush(new), 0, 'flush of a NEWUNIT unit')
    call check(fgetc(new, ch), 1029, 'fgetc on a NEWUNIT unit open for writing only')
    close (new)
    open (newunit=new, file=path, action='read')
    read (new, '(a)') line
    call check(line, 'by WRITE', 'READ of the NEWUNIT file')
    call check(fgetc(new, ch), 0, 'fgetc on a NEWUNIT unit')
    call check(ch, 'b', 'the character fgetc reads')
    close (new, status='delete')
    call check(fputc(new, 'x'), 1001, 'fputc on a NEWUNIT number closed')
    call check(fgetc(-3, ch), 1001, 'fgetc on a negative number not open')
    call check(ftell(-3), -1001, 'ftell on a negative number not open')
  end subroutine

  subroutine units_flang_holds_pass_characters()
    character(len=*), parameter :: path = 'library_routines.12'
    character(len=40) :: line
    character :: ch
    logical :: exists
    integer :: i, ios

    open (12, file=path, status='replace', action='write')
    write (12, '(a)') 'first, by WRITE'
    call put_text(12, 'by fputc'//new_line('a')//'and its line goes on')
    write (12, '(a)') ', by WRITE'
    call check(fgetc(12, ch), 1029, 'fgetc on a unit open for writing only')
    call check(ierrno(), 1029, 'ierrno after fgetc on a unit open for writing only')
    call check(ftell(12), 56, 'ftell on a flang unit, after its records')
    call check(getfd(12), -1, 'getfd on a flang unit')
    close (12)

    open (12, file=path, action='read')
    call check(fputc(12, 'x'), 1028, 'fputc on a unit open for reading only')
    read (12, '(a)') line
    call check(line, 'first, by WRITE', 'READ of the first line')
    line = ' '
    do i = 1, len(line)
      call check(fgetc(12, ch), 0, 'fgetc of the second line')
      if (ch == new_line('a')) exit
      line(i:i) = ch
    end do
    call check(line, 'by fputc', 'fgetc after READ: the second line, up to its newline')
    read (12, '(a)') line
    call check(line, 'and its line goes on, by WRITE', 'READ after fgetc: the third line')
    ch = '#'
    call check(fgetc(12, ch), -1, 'fgetc at the end of the file')
    call check(ch, '#', 'CH after fgetc at the end of the file')
    close (12, status='delete')

    open (12, file=path, form='unformatted', status='replace')
    call check(fputc(12, 'x'), 9, 'fputc on an unformatted unit (EBADF)')
    close (12, status='delete')

    ch = '#'
    call check(fputc(13, 'x'), 9, 'fputc on a unit open nowhere (EBADF)')
    call check(fgetc(13, ch), 9, 'fgetc on a unit open nowhere (EBADF)')
    call check(ch, '#', 'CH after fgetc on a unit open nowhere')
    inquire (file='fort.13', exist=exists)
    call check(.not. exists, 'no file is made for unit 13')
    inquire (unit=13, opened=exists, iostat=ios)
    call check(.not. exists, 'unit 13 stays unopened')
  end subroutine

  ! Every byte but the newline that ends a record goes through fputc_ and
  ! comes back through fgetc_ as it was written, quote and blanks included.
  subroutine every_byte_passes(access)
    character(len=*), intent(in) :: access
    character(len=*), parameter :: path = 'library_routines.bytes'
    character(len=255) :: bytes, file
    character :: ch
    integer :: i, j
    j = 0
    do i = 0, 255
      if (i == 10) cycle
      j = j + 1
      bytes(j:j) = achar(i)
    end do
    open (14, file=path, status='replace', access=access, form='formatted')
    call put_text(14, bytes//new_line('a')//"'")
    close (14)
    open (14, file=path, access='stream', form='unformatted', action='read')
    read (14) file
    call check(file == bytes, 'the file of every byte, '//access)
    read (14) ch
    call check(ch == new_line('a'), 'the newline after every byte, '//access)
    close (14)
    open (14, file=path, access=access, form='formatted', action='read')
    do i = 1, len(bytes)
      call check(fgetc(14, ch), 0, 'fgetc of every byte, '//access)
      if (ch /= bytes(i:i)) call check(iachar(ch), iachar(bytes(i:i)), 'byte read, '//access)
    end do
    call check(fgetc(14, ch), 0, 'fgetc of the newline, '//access)
    call check(ch == new_line('a'), 'the newline read, '//access)
    call check(fgetc(14, ch), 0, 'fgetc of the quote, '//access)
    call check(ch, "'", 'the quote read, '//access)
    close (14, status='delete')
  end subroutine

  subroutine put_text(unit, text)
    integer, intent(in) :: unit
    character(len=*), intent(in) :: text
    integer :: i
    do i = 1, len(text)
      call check(fputc(unit, text(i:i)), 0, 'fputc of '//text(i:i))
    end do
  end subroutine

end program library_routines

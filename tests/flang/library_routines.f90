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
  call units_flang_holds_are_refused()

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
    call check(index(argument, 'flang_library_routines') > 0, 'getarg 0 is the command name')

    call check(flush(-1), 1001, 'flush of a negative unit')
    call check(flush(13), 0, 'flush of a unit not open')
    call check(sleep(0), 0, 'sleep(0)')

    call check(signal(sigusr1, on_signal, -1), 0_c_intptr_t, 'signal finds the default')
    call check(raise(sigusr1), 0_c_int, 'raise SIGUSR1')
    call check(deliveries, 1, 'the Fortran handler ran')
    handler = transfer(c_funloc(on_signal), handler)
    call check(signal(sigusr1, on_signal, 0), handler, 'signal returns the Fortran handler')
    call check(signal(46, on_signal, -1), -22_c_intptr_t, 'signal 46 (minus EINVAL)')

    ! The same second on both sides, or the next one.
    before = time()
    date = fdate()
    if (date /= ctime(before)) call check(date, ctime(before + 1), 'fdate is the date text of now')
  end subroutine

  ! flang's units are its own: a unit it opened, or one open nowhere, is
  ! refused with EBADF, and nothing is written to the unit's file.
  subroutine units_flang_holds_are_refused()
    integer, parameter :: numbers(*) = [12, 13]
    character(len=*), parameter :: path = 'library_routines.12'
    character(len=40) :: what, line
    character :: ch
    logical :: exists
    integer :: i, ios
    open (12, file=path, status='replace')
    write (12, '(a)') 'written by flang'
    do i = 1, size(numbers)
      write (what, '(a, i0)') 'unit ', numbers(i)
      call check(fputc(numbers(i), 'x'), 9, 'fputc on '//trim(what))
      call check(ierrno(), 9, 'ierrno after fputc on '//trim(what))
      ch = '#'
      call check(fgetc(numbers(i), ch), 9, 'fgetc on '//trim(what))
      call check(ch, '#', 'CH after fgetc on '//trim(what))
      call check(ftell(numbers(i)), -9, 'ftell on '//trim(what))
      call check(getfd(numbers(i)), -1, 'getfd on '//trim(what))
    end do
    inquire (file='fort.13', exist=exists)
    call check(.not. exists, 'no file is made for unit 13')
    close (12)
    open (12, file=path, action='read')
    read (12, '(a)') line
    call check(line, 'written by flang', 'the unit''s file holds what flang wrote')
    read (12, '(a)', iostat=ios) line
    call check(ios < 0, 'and nothing more')
    close (12, status='delete')
  end subroutine

end program library_routines

! Writes the file refuses, on units the program opened (gfortran's or
! flang's): past RLIMIT_FSIZE (SIGXFSZ ignored) and on /dev/full. The call
! during which the runtime's write failed reports its number, and so does
! every later character write and flush on the unit; a unit opened anew on
! another file starts clean. A character the runtime's buffer took before
! its write failed was reported 0 at its call: only the call that meets
! the failure can say so. flang's own CLOSE of a file its write was refused
! on stops the program with an internal error, whatever the library does, and
! so does its clean-up at the end: with the argument "device" the program
! tries /dev/full only; with "limit" the file only, leaving the refused unit
! open, checking a new unit instead, and ending with _exit.
program refused_writes
  use checks
  use, intrinsic :: iso_c_binding, only: c_int, c_long, c_intptr_t
  implicit none
  interface
    integer(c_int) function setrlimit(resource, limits) bind(c, name='setrlimit')
      import :: c_int, c_long
      integer(c_int), value :: resource
      integer(c_long), intent(in) :: limits(2)
    end function setrlimit
    integer(c_intptr_t) function c_signal(number, handler) bind(c, name='signal')
      import :: c_int, c_intptr_t
      integer(c_int), value :: number
      integer(c_intptr_t), value :: handler
    end function c_signal
    subroutine c_exit(status) bind(c, name='_exit')
      import :: c_int
      integer(c_int), value :: status
    end subroutine c_exit
  end interface
  integer, external :: fputc, flush, unlink
  integer(c_int), parameter :: rlimit_fsize = 1, sigxfsz = 25
  integer(c_intptr_t), parameter :: ignored = 1
  integer, parameter :: efbig = 27, enospc = 28, limit = 10000, characters = 3 * limit
  character(len=8) :: which

  call get_command_argument(1, which)
  if (which /= 'device') then
    call check(c_signal(sigxfsz, ignored) /= -1_c_intptr_t, 'SIGXFSZ ignored')
    call check(setrlimit(rlimit_fsize, [int(limit, c_long), int(limit, c_long)]), 0, &
               'setrlimit')
    call refusals_stay_the_units('refused_writes.dat', efbig)
  end if
  if (which == 'limit') then
    call check(unlink('refused_writes.dat'), 0, 'unlink')
    call c_exit(0_c_int)
  end if
  call refusals_stay_the_units('/dev/full', enospc)

contains

  subroutine refusals_stay_the_units(path, refusal)
    character(len=*), intent(in) :: path
    integer, intent(in) :: refusal
    integer :: i, status, first_refused, refused, anew

    open (10, file=path, status='unknown')
    first_refused = 0
    refused = 0
    do i = 1, characters
      status = fputc(10, 'x')
      if (status == 0) cycle
      call check(status, refusal, 'a refused fputc on '//path)
      if (first_refused == 0) first_refused = i
      refused = refused + 1
    end do
    ! gfortran's FPUTC writes its buffer: the call that meets the refusal
    ! says so, and each one after it (flang writes at its FLUSH).
    if (which == ' ') call check(first_refused /= 0, 'a refused fputc on '//path)
    if (first_refused /= 0) then
      call check(refused, characters - first_refused + 1, 'fputc refused after the first, '//path)
      if (path /= '/dev/full') &
        call check(first_refused > limit, 'the first refused fputc is past the limit')
    end if
    call check(flush(10), refusal, 'flush after the refusal, '//path)
    anew = 11
    if (which /= 'limit') then
      close (10, iostat=status)
      anew = 10
    end if

    open (anew, file='refused_writes.next', status='replace')
    call check(fputc(anew, 'y'), 0, 'fputc on a unit opened anew')
    call check(flush(anew), 0, 'flush of a unit opened anew')
    close (anew, status='delete')
    if (path /= '/dev/full' .and. which /= 'limit') then
      open (10, file=path)
      close (10, status='delete')
    end if
  end subroutine refusals_stay_the_units

end program refused_writes

! Writes the file refuses, on units the program opened (gfortran's or
! flang's): in a small filesystem that fills (a tmpfs mounted in a mount
! namespace of the program's own, where the host lets it), past RLIMIT_FSIZE
! (SIGXFSZ ignored) and on /dev/full; "files" or "device" as the argument
! tries only the first two or only the last. The call during which the
! runtime's write failed reports its number, and so does every later
! character write and flush on the unit; a unit opened anew starts clean. A
! character the runtime's buffer took before its write failed was reported 0
! at its call: only the call that meets the failure can say so. flang's own
! CLOSE of a file its write was refused on stops the program with an
! internal error, whatever the library does, and so does its clean-up at the
! end: under flang such a unit stays open, a new unit is checked instead,
! and the program ends with _exit.
program refused_writes
  use checks
  use, intrinsic :: iso_c_binding, only: c_char, c_int, c_long, c_intptr_t, c_null_char
  use, intrinsic :: iso_fortran_env, only: compiler_version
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
    integer(c_int) function unshare(flags) bind(c, name='unshare')
      import :: c_int
      integer(c_int), value :: flags
    end function unshare
    integer(c_int) function mount(source, target, type, flags, data) bind(c, name='mount')
      import :: c_char, c_int, c_long
      character(kind=c_char), intent(in) :: source(*), target(*), type(*), data(*)
      integer(c_long), value :: flags
    end function mount
    integer(c_int) function mkdir(path, mode) bind(c, name='mkdir')
      import :: c_char, c_int
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int), value :: mode
    end function mkdir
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
  character(len=256) :: me
  character(len=:), allocatable :: name  ! of the files, the program's own: its runs may overlap
  logical :: flang

  flang = index(compiler_version(), 'flang') > 0
  call get_command_argument(1, which)
  call get_command_argument(0, me)
  name = trim(me(index(me, '/', back=.true.) + 1:))
  if (which /= 'device') then
    if (small_filesystem()) call refusals_stay_the_units(11, name//'.full/refused.dat', enospc)
    call check(c_signal(sigxfsz, ignored) /= -1_c_intptr_t, 'SIGXFSZ ignored')
    call check(setrlimit(rlimit_fsize, [int(limit, c_long), int(limit, c_long)]), 0, &
               'setrlimit')
    call refusals_stay_the_units(12, name//'.refused', efbig)
  end if
  if (which /= 'files') call refusals_stay_the_units(10, '/dev/full', enospc)
  if (flang .and. which == 'files') call c_exit(0_c_int)

contains

  ! A 16 KiB tmpfs on <name>.full/, seen by this process only.
  logical function small_filesystem()
    integer(c_long), parameter :: ms_rec = 16384, ms_private = 262144
    integer(c_int), parameter :: clone_newns = 131072
    integer(c_int) :: ignored_status

    ignored_status = mkdir(name//'.full'//c_null_char, int(o'700', c_int))
    small_filesystem = unshare(clone_newns) == 0
    if (small_filesystem) small_filesystem = &
      mount('none'//c_null_char, '/'//c_null_char, 'none'//c_null_char, &
            ms_rec + ms_private, c_null_char) == 0
    if (small_filesystem) small_filesystem = &
      mount('qel'//c_null_char, name//'.full'//c_null_char, 'tmpfs'//c_null_char, 0_c_long, &
            'size=16k'//c_null_char) == 0
    if (.not. small_filesystem) print '(a)', 'no small filesystem here: that case skipped'
  end function small_filesystem

  subroutine refusals_stay_the_units(unit, path, refusal)
    integer, intent(in) :: unit, refusal
    character(len=*), intent(in) :: path
    integer :: i, status, first_refused, refused, anew
    logical :: file, kept_open

    file = path /= '/dev/full'
    kept_open = flang .and. file
    open (unit, file=path, status='unknown')
    first_refused = 0
    refused = 0
    do i = 1, characters
      status = fputc(unit, 'x')
      if (status == 0) cycle
      call check(status, refusal, 'a refused fputc on '//path)
      if (first_refused == 0) first_refused = i
      refused = refused + 1
    end do
    ! gfortran's FPUTC writes its buffer: the call that meets the refusal
    ! says so, and each one after it (flang writes at its FLUSH).
    if (.not. flang) call check(first_refused /= 0, 'a refused fputc on '//path)
    if (first_refused /= 0) then
      call check(refused, characters - first_refused + 1, 'fputc refused after the first, '//path)
      if (file) call check(first_refused > limit, 'the first refused fputc is past the limit')
    end if
    call check(flush(unit), refusal, 'flush after the refusal, '//path)

    anew = unit
    if (kept_open) then
      call check(unlink(path), 0, 'unlink '//path)
      anew = 20
    else
      close (unit, iostat=status)
      if (file) then
        open (unit, file=path)
        close (unit, status='delete')
      end if
    end if
    open (anew, file=name//'.next', status='replace')
    call check(fputc(anew, 'y'), 0, 'fputc on a unit opened anew')
    call check(flush(anew), 0, 'flush of a unit opened anew')
    close (anew, status='delete')
  end subroutine refusals_stay_the_units

end program refused_writes

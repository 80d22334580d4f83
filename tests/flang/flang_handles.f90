! The handle routines on flang's preconnected units 0, 5 and 6: their
! standard descriptors while the program has not connected them again, and
! none once it has. The argument says what standard output and error are
! (file, pipe or terminal); standard input is a file, but the terminal
! when they are.
program flang_handles
  use checks
  implicit none
  integer, external :: getfd, fstat, fstat64, stat64
  integer(8), external :: getfilep
  logical, external :: isatty
  character(len=64), external :: ttynam
  integer, parameter :: ebadf = 9, eoverflow = 75
  integer, parameter :: file_type = int(o'170000'), regular = int(o'100000'), &
    fifo = int(o'010000'), character_device = int(o'020000')
  character(len=16) :: output

  call get_command_argument(1, output)
  call standard_units_are_on_their_descriptors()
  call units_connected_again_have_none()

contains

  subroutine standard_units_are_on_their_descriptors()
    integer, parameter :: units(*) = [0, 5, 6], descriptors(*) = [2, 0, 1]
    character(len=64) :: terminal
    integer :: i
    select case (output)
    case ('file')
      call standard_unit_is(0, 2, regular, .false.)
      call standard_unit_is(5, 0, regular, .false.)
      call standard_unit_is(6, 1, regular, .false.)
    case ('pipe')
      call standard_unit_is(0, 2, fifo, .false.)
      call standard_unit_is(5, 0, regular, .false.)
      call standard_unit_is(6, 1, fifo, .false.)
    case ('terminal')
      do i = 1, size(units)
        call standard_unit_is(units(i), descriptors(i), character_device, .true.)
      end do
      terminal = ttynam(6)
      call check(terminal(1:5), '/dev/', 'ttynam of unit 6 on a terminal')
      call check(ttynam(0), terminal, 'ttynam of unit 0, the same terminal')
      call check(ttynam(5), terminal, 'ttynam of unit 5, the same terminal')
    case default
      call fail('no such output: '//trim(output))
    end select
    ! Changing modes only keeps the connection.
    open (6, delim='quote')
    call check(getfd(6), 1, 'getfd of unit 6 after an OPEN that changes its modes')
  end subroutine

  ! getfd, fstat, fstat64, isatty, ttynam and getfilep of a preconnected unit;
  ! fstat64 must describe the very file behind the descriptor.
  subroutine standard_unit_is(unit, descriptor, type, terminal)
    integer, intent(in) :: unit, descriptor, type
    logical, intent(in) :: terminal
    character(len=40) :: what
    character(len=16) :: path
    integer :: statb(13), status
    integer(8) :: statb64(13), expected(13)
    write (what, '(a, i0)') 'unit ', unit
    write (path, '(a, i0)') '/dev/fd/', descriptor
    call check(getfd(unit), descriptor, 'getfd of '//trim(what))
    call check(stat64(trim(path), expected), 0, 'stat64 of '//trim(path))
    call check(fstat64(unit, statb64), 0, 'fstat64 of '//trim(what))
    call check(all(statb64(1:3) == expected(1:3)), 'fstat64 of '//trim(what)//' is its descriptor''s')
    call check(iand(int(statb64(3)), file_type), type, 'file type of '//trim(what))
    status = fstat(unit, statb)
    call check(status == 0 .or. status == eoverflow, 'fstat of '//trim(what))
    if (status == 0) call check(statb(3), int(statb64(3)), 'fstat mode of '//trim(what))
    call check(isatty(unit) .eqv. terminal, 'isatty of '//trim(what))
    if (.not. terminal) call check(ttynam(unit), '', 'ttynam of '//trim(what))
    call check(getfilep(unit), -1_8, 'getfilep of '//trim(what))
  end subroutine

  ! Once connected again, the unit is on a descriptor flang does not tell.
  ! Checks report on unit 0 here: unit 6 is no longer standard output.
  subroutine units_connected_again_have_none()
    character(len=*), parameter :: path = 'flang_handles.connected'
    open (6, file=path, status='replace')
    call has_no_descriptor(6, 'unit 6 on a file', 0)
    close (6, status='delete')
    open (6, status='scratch')
    call has_no_descriptor(6, 'unit 6 on a scratch file', ebadf)
    close (6)
    call has_no_descriptor(6, 'unit 6 closed', ebadf)
    open (5, file=path, status='replace')
    call has_no_descriptor(5, 'unit 5 on a file', 0)
    close (5, status='delete')
    call check_on_0(getfd(0) == 2, 'getfd of unit 0 after units 5 and 6 were connected again')
  end subroutine

  ! fstat goes by the file's name where flang names one (status 0); a
  ! scratch file and a unit closed give EBADF.
  subroutine has_no_descriptor(unit, what, fstat_status)
    integer, intent(in) :: unit, fstat_status
    character(len=*), intent(in) :: what
    integer :: statb(13)
    integer(8) :: statb64(13)
    call check_on_0(getfd(unit) == -1, 'getfd of '//what)
    call check_on_0(fstat(unit, statb) == fstat_status, 'fstat of '//what)
    call check_on_0(fstat64(unit, statb64) == fstat_status, 'fstat64 of '//what)
    call check_on_0(.not. isatty(unit), 'isatty of '//what)
    call check_on_0(ttynam(unit) == '', 'ttynam of '//what)
    call check_on_0(getfilep(unit) == -1_8, 'getfilep of '//what)
  end subroutine

  subroutine check_on_0(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    if (condition) return
    write (0, '(2a)') 'failed: ', what
    error stop 1
  end subroutine

end program flang_handles

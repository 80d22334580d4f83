! What libqel reaches of a flang program's units (unitio/flang/flang_runtime.h),
! called directly. Standard output is a file, and standard input holds
! flang_units.input, whose first record is half read while units are flushed.
program flang_units
  use checks
  use, intrinsic :: iso_c_binding, only: c_bool, c_char, c_int32_t, c_int64_t, c_null_char
  implicit none
  interface
    logical(c_bool) function flang_program() bind(c, name='qel_test_flang_program')
      import :: c_bool
    end function flang_program
    logical(c_bool) function flush_flang_unit(unit) bind(c, name='qel_test_flush_flang_unit')
      import :: c_bool, c_int32_t
      integer(c_int32_t), value :: unit
    end function flush_flang_unit
    ! 1 open, 2 readable, 4 writable, 8 formatted records, 16 errno changed.
    integer(c_int32_t) function connection(unit) bind(c, name='qel_test_flang_connection')
      import :: c_int32_t
      integer(c_int32_t), value :: unit
    end function connection
    ! errno afterwards, set to EDOM before.
    integer(c_int32_t) function flush_flang_units() bind(c, name='qel_test_flush_flang_units')
      import :: c_int32_t
    end function flush_flang_units
    integer(c_int64_t) function descriptor_size(descriptor) bind(c, name='qel_test_descriptor_size')
      import :: c_int32_t, c_int64_t
      integer(c_int32_t), value :: descriptor
    end function descriptor_size
    integer(c_int64_t) function c_file_size(path) bind(c, name='qel_test_file_size')
      import :: c_char, c_int64_t
      character(kind=c_char), intent(in) :: path(*)
    end function c_file_size
  end interface
  integer, parameter :: edom = 33

  call check(logical(flang_program()), 'flang_program in a flang program')
  call units_not_open_stay_unopened()
  call open_units_are_found()
  call connections_are_told()
  call one_unit_is_flushed()
  call every_unit_open_for_writing_is_flushed()
  call output_that_cannot_be_written_does_not_stop_the_program()
  call input_is_left_alone()

contains

  subroutine units_not_open_stay_unopened()
    ! Negative numbers that are no NEWUNIT would stop the program if their
    ! errors were not handed back.
    integer, parameter :: numbers(*) = [13, 998, 1000, huge(0), -2, -1, -100, -huge(0)]
    character(len=40) :: what
    logical :: opened, exists
    integer :: i, ios
    do i = 1, size(numbers)
      write (what, '(a, i0)') 'flush_flang_unit of unit ', numbers(i)
      call check(.not. logical(flush_flang_unit(numbers(i))), trim(what))
      inquire (numbers(i), opened=opened, iostat=ios)
      call check(ios /= 0 .or. .not. opened, trim(what)//' leaves it unopened')
    end do
    call check(flush_flang_units(), edom, 'errno after flushing every unit')
    inquire (13, opened=opened)
    call check(.not. opened, 'unit 13 after flushing every unit')
    inquire (file='fort.13', exist=exists)
    call check(.not. exists, 'no file is made for unit 13')
  end subroutine

  subroutine open_units_are_found()
    integer, parameter :: preconnected(*) = [0, 5, 6]
    character(len=40) :: what
    integer :: i
    do i = 1, size(preconnected)
      write (what, '(a, i0)') 'flush_flang_unit of preconnected ', preconnected(i)
      call check(logical(flush_flang_unit(preconnected(i))), trim(what))
    end do
    call write_file('flang_units.read', 'text')
    open (14, file='flang_units.read', action='read')
    call check(logical(flush_flang_unit(14)), 'flush_flang_unit of a unit open for reading')
    close (14, status='delete')
    call check(.not. logical(flush_flang_unit(14)), 'flush_flang_unit of the unit closed again')
  end subroutine

  ! What the character routines learn of a unit: its mode, and whether it is
  ! formatted with sequential or stream access.
  subroutine connections_are_told()
    character(len=*), parameter :: path = 'flang_units.connection'
    call write_file(path, 'text')
    call check(connection(13), 0, 'a unit not open')
    call check(connection(6), 1 + 4 + 8, 'standard output')
    call check(connection(5), 1 + 2 + 8, 'standard input')
    open (12, file=path, action='read')
    call check(connection(12), 1 + 2 + 8, 'formatted, for reading')
    close (12)
    open (12, file=path, action='write')
    call check(connection(12), 1 + 4 + 8, 'formatted, for writing')
    close (12)
    open (12, file=path, access='stream', form='formatted')
    call check(connection(12), 1 + 2 + 4 + 8, 'formatted stream, both ways')
    close (12)
    open (12, file=path, form='unformatted')
    call check(connection(12), 1 + 2 + 4, 'unformatted sequential')
    close (12)
    open (12, file=path, access='direct', form='formatted', recl=4)
    call check(connection(12), 1 + 2 + 4, 'formatted direct')
    close (12, status='delete')
  end subroutine

  subroutine one_unit_is_flushed()
    integer :: new
    open (12, file='flang_units.12', status='replace')
    write (12, '(a)') 'record'
    ! flang holds the record until the unit is flushed: the check means something.
    call check(file_size('flang_units.12'), 0_8, 'a record before the flush')
    call check(logical(flush_flang_unit(12)), 'flush_flang_unit of unit 12')
    call check(file_size('flang_units.12'), 7_8, 'the record after the flush')
    close (12, status='delete')
    open (newunit=new, file='flang_units.new', status='replace')
    write (new, '(a)', advance='no') 'partial'
    call check(logical(flush_flang_unit(new)), 'flush_flang_unit of a NEWUNIT')
    call check(file_size('flang_units.new'), 7_8, 'the partial record after the flush')
    close (new, status='delete')
  end subroutine

  subroutine every_unit_open_for_writing_is_flushed()
    character(len=*), parameter :: paths(*) = [character(len=20) :: &
      'flang_units.1', 'flang_units.999', 'flang_units.newunit']
    integer :: closed_first, closed_next, new, i
    integer(8) :: standard_output
    open (1, file=paths(1), status='replace')
    open (999, file=paths(2), status='replace', action='write')
    ! A NEWUNIT past two that are closed again.
    open (newunit=closed_first, status='scratch')
    open (newunit=closed_next, status='scratch')
    open (newunit=new, file=paths(3), status='replace')
    close (closed_first)
    close (closed_next)
    write (1, '(a)') 'one'
    write (999, '(a)') 'one'
    write (new, '(a)') 'one'
    write (6, '(a)', advance='no') 'partial'
    standard_output = descriptor_size(1)
    call check(flush_flang_units(), edom, 'errno after flushing every unit')
    call check(descriptor_size(1) - standard_output, 7_8, 'unit 6 after flushing every unit')
    do i = 1, size(paths)
      call check(file_size(paths(i)), 4_8, trim(paths(i))//' after flushing every unit')
    end do
    write (6, '(a)') ''
    close (1, status='delete')
    close (999, status='delete')
    close (new, status='delete')
  end subroutine

  ! Without its errors handed back, flang would stop the program at the
  ! flush with "No space left on device".
  subroutine output_that_cannot_be_written_does_not_stop_the_program()
    integer :: ios
    open (16, file='/dev/full', action='write')
    write (16, '(a)') 'no room'
    call check(logical(flush_flang_unit(16)), 'flush_flang_unit of a unit on /dev/full')
    write (16, '(a)') 'no room either'
    call check(flush_flang_units(), edom, 'errno after flushing every unit')
    close (16, iostat=ios)
  end subroutine

  ! A FLUSH of standard input drops the rest of a record half read.
  subroutine input_is_left_alone()
    character(len=3) :: head
    character(len=20) :: rest
    read (5, '(a3)', advance='no') head
    call check(head, 'abc', 'first half of the record')
    call check(logical(flush_flang_unit(5)), 'flush_flang_unit of unit 5')
    call check(flush_flang_units(), edom, 'errno after flushing every unit')
    read (5, '(a)') rest
    call check(rest, 'def', 'rest of the record after flushing')
    read (5, '(a)') rest
    call check(rest, 'second', 'the next record')
  end subroutine

  integer(8) function file_size(path)
    character(len=*), intent(in) :: path
    file_size = c_file_size(trim(path)//c_null_char)
  end function

  subroutine write_file(path, text)
    character(len=*), intent(in) :: path, text
    open (15, file=path, status='replace')
    write (15, '(a)') text
    close (15)
  end subroutine

end program flang_units

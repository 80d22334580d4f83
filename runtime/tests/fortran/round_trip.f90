! Writes records through the runtime, reads them back, on both paths.
program round_trip
  use qelrt_api
  implicit none

  call check_path('stream    ')
  call check_path('descriptor')

contains

  subroutine check_path(path_kind)
    character(*), intent(in) :: path_kind
    integer, parameter :: unit = 42
    character(12) :: text
    integer :: length, status

    ! A small buffer so that records cross refills.
    call qelrt_connect(unit, 'records.txt   ', 'write', path_kind, 8, status)
    call expect(status == 0, 'connect for writing')
    call qelrt_write(unit, 'first record', status)
    call expect(status == 0, 'first write')
    call qelrt_write(unit, 'two', status)
    call expect(status == 0, 'second write')
    call qelrt_disconnect(unit, status)
    call expect(status == 0, 'disconnect after writing')

    call qelrt_connect(unit, 'records.txt', 'READ', path_kind, 8, status)
    call expect(status == 0, 'connect for reading')
    call qelrt_read(unit, text, length, status)
    call expect(status == 0 .and. length == 12 .and. text == 'first record', 'first read')
    call qelrt_read(unit, text, length, status)
    call expect(status == 0 .and. length == 3 .and. text == 'two', 'second read')
    call qelrt_read(unit, text, length, status)
    call expect(status == -1, 'end of file')
    call qelrt_disconnect(unit, status)
    call expect(status == 0, 'disconnect after reading')
  end subroutine

  subroutine expect(condition, what)
    logical, intent(in) :: condition
    character(*), intent(in) :: what
    if (.not. condition) then
      print '(a)', 'failed: ' // what
      error stop 1
    end if
  end subroutine

end program

! The program's own statements on its units, for tests written in C++: OPEN,
! CLOSE, WRITE and READ of gfortran on a unit number. Texts come as an
! address and a length; each function gives the statement's IOSTAT.
module gfortran_statements
  use iso_c_binding
  implicit none
  private

contains

  function text(chars, length)
    integer(c_size_t), intent(in) :: length
    character(kind=c_char), intent(in) :: chars(length)
    character(len=length) :: text
    integer(c_size_t) :: i
    do i = 1, length
      text(i:i) = chars(i)
    end do
  end function

  ! A formatted unit on path, with the ACTION, POSITION and ACCESS given.
  integer(c_int) function gf_open(unit, path, path_len, action, action_len, position, &
                                  position_len, access, access_len) result(status) bind(c)
    integer(c_int), value :: unit
    integer(c_size_t), value :: path_len, action_len, position_len, access_len
    character(kind=c_char), intent(in) :: path(path_len), action(action_len), &
                                          position(position_len), access(access_len)
    open (unit, file=text(path, path_len), action=text(action, action_len), &
          position=text(position, position_len), access=text(access, access_len), &
          form='formatted', iostat=status)
  end function

  integer(c_int) function gf_close(unit) result(status) bind(c)
    integer(c_int), value :: unit
    close (unit, iostat=status)
  end function

  ! One record.
  integer(c_int) function gf_write(unit, record, record_len) result(status) bind(c)
    integer(c_int), value :: unit
    integer(c_size_t), value :: record_len
    character(kind=c_char), intent(in) :: record(record_len)
    write (unit, '(a)', iostat=status) text(record, record_len)
  end function

  ! One record into record, blank-padded to its length.
  integer(c_int) function gf_read(unit, record, record_len) result(status) bind(c)
    integer(c_int), value :: unit
    integer(c_size_t), value :: record_len
    character(kind=c_char), intent(out) :: record(record_len)
    character(len=record_len) :: line
    integer(c_size_t) :: i
    read (unit, '(a)', iostat=status) line
    do i = 1, record_len
      record(i) = line(i:i)
    end do
  end function

end module gfortran_statements

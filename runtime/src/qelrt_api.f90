! The runtime's connection API for Fortran programs: connect a unit to a
! file (action 'read', 'write' or 'readwrite'; path_kind 'stream' or
! 'descriptor'), disconnect it, and write or read one formatted record.
module qelrt_api
  implicit none
  interface
    subroutine qelrt_connect(unit, path, action, path_kind, buffer_size, status)
      integer, intent(in) :: unit, buffer_size
      character(*), intent(in) :: path, action, path_kind
      integer, intent(out) :: status
    end subroutine qelrt_connect

    subroutine qelrt_disconnect(unit, status)
      integer, intent(in) :: unit
      integer, intent(out) :: status
    end subroutine qelrt_disconnect

    subroutine qelrt_write(unit, text, status)
      integer, intent(in) :: unit
      character(*), intent(in) :: text
      integer, intent(out) :: status
    end subroutine qelrt_write

    subroutine qelrt_read(unit, text, length, status)
      integer, intent(in) :: unit
      character(*), intent(out) :: text
      integer, intent(out) :: length, status
    end subroutine qelrt_read
  end interface
end module qelrt_api

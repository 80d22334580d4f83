! The routines of libqel on logical units: character I/O, positioning,
! handles, terminal queries, error reporting, and the I/O error handlers
! (from vel_io_handlers).
module qel_units
  use, intrinsic :: iso_c_binding, only: c_int32_t, c_int64_t, c_intptr_t
  use vel_io_handlers, only: set_io_err_handler, get_io_err_handler
  implicit none
  private :: c_int32_t, c_int64_t, c_intptr_t

  ! Character streams and positioning. ch is left as it was at end of file
  ! and on most failures.
  interface
    integer(c_int32_t) function fgetc(lunit, ch)
      import
      integer(c_int32_t), intent(in) :: lunit
      character(len=1), intent(inout) :: ch
    end function fgetc

    integer(c_int32_t) function getc(ch)
      import
      character(len=1), intent(inout) :: ch
    end function getc

    integer(c_int32_t) function fputc(lunit, ch)
      import
      integer(c_int32_t), intent(in) :: lunit
      character(len=1), intent(in) :: ch
    end function fputc

    integer(c_int32_t) function putc(ch)
      import
      character(len=1), intent(in) :: ch
    end function putc

    ! CALL flush(lunit), as existing code writes it; the routine's status is
    ! dropped (see the reference for the function form).
    subroutine flush(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end subroutine flush

    integer(c_int32_t) function fseek(lunit, offset, from)
      import
      integer(c_int32_t), intent(in) :: lunit, offset, from
    end function fseek

    integer(c_int32_t) function fseeko64(lunit, offset, from)
      import
      integer(c_int32_t), intent(in) :: lunit, from
      integer(c_int64_t), intent(in) :: offset
    end function fseeko64

    integer(c_int32_t) function ftell(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function ftell

    integer(c_int64_t) function ftello64(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function ftello64
  end interface

  ! Error reporting.
  interface
    integer(c_int32_t) function ierrno()
      import
    end function ierrno

    subroutine gerror(string)
      import
      character(len=*), intent(out) :: string
    end subroutine gerror

    subroutine perror(string)
      import
      character(len=*), intent(in) :: string
    end subroutine perror
  end interface

  ! Handles and terminal queries. Linux names its terminals in far fewer
  ! than 64 characters.
  interface
    integer(c_int32_t) function getfd(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function getfd

    integer(c_intptr_t) function getfilep(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function getfilep

    logical(4) function isatty(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function isatty

    character(len=64) function ttynam(lunit)
      import
      integer(c_int32_t), intent(in) :: lunit
    end function ttynam
  end interface
end module qel_units

! The time and date routines of libqel.
module qel_time
  use, intrinsic :: iso_c_binding, only: c_float, c_int32_t, c_int64_t
  implicit none
  private :: c_float, c_int32_t, c_int64_t

  ! Calendar strings, stamps and time arrays. date writes the first 9
  ! characters of buf and leaves the rest.
  interface
    integer(c_int32_t) function time()
      import
    end function time

    character(len=24) function ctime(stime)
      import
      integer(c_int32_t), intent(in) :: stime
    end function ctime

    character(len=24) function ctime64(stime)
      import
      integer(c_int64_t), intent(in) :: stime
    end function ctime64

    ! CALL fdate(string): string gets the date text of now, then blanks.
    subroutine fdate(string)
      character(len=*), intent(inout) :: string
    end subroutine fdate

    subroutine date(buf)
      character(len=*), intent(inout) :: buf
    end subroutine date

    subroutine idate(iarray)
      import
      integer(c_int32_t), intent(out) :: iarray(3)
    end subroutine idate

    subroutine itime(iarray)
      import
      integer(c_int32_t), intent(out) :: iarray(3)
    end subroutine itime

    subroutine ltime(stime, tarray)
      import
      integer(c_int32_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine ltime

    subroutine gmtime(stime, tarray)
      import
      integer(c_int32_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine gmtime

    subroutine ltime64(stime, tarray)
      import
      integer(c_int64_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine ltime64

    subroutine gmtime64(stime, tarray)
      import
      integer(c_int64_t), intent(in) :: stime
      integer(c_int32_t), intent(out) :: tarray(9)
    end subroutine gmtime64
  end interface

  ! Elapsed, processor and high-resolution time.
  interface
    real(c_float) function dtime(tarray)
      import
      real(c_float), intent(out) :: tarray(2)
    end function dtime

    real(c_float) function etime(tarray)
      import
      real(c_float), intent(out) :: tarray(2)
    end function etime

    real(c_float) function secnds(origin)
      import
      real(c_float), intent(in) :: origin
    end function secnds

    integer(c_int64_t) function gethrtime()
      import
    end function gethrtime

    integer(c_int64_t) function gethrvtime()
      import
    end function gethrvtime
  end interface
end module qel_time

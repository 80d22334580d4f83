! The path-based file operations and file status arrays of libqel.
module qel_files
  use, intrinsic :: iso_c_binding, only: c_int32_t, c_int64_t
  implicit none
  private :: c_int32_t, c_int64_t

  ! 0 or an error number (chmod: or the wait status of the program it runs).
  interface
    integer(c_int32_t) function access(name, mode)
      import
      character(len=*), intent(in) :: name, mode
    end function access

    integer(c_int32_t) function chdir(dirname)
      import
      character(len=*), intent(in) :: dirname
    end function chdir

    integer(c_int32_t) function chmod(name, mode)
      import
      character(len=*), intent(in) :: name, mode
    end function chmod

    ! Untouched when the host cannot give the directory.
    integer(c_int32_t) function getcwd(dirname)
      import
      character(len=*), intent(inout) :: dirname
    end function getcwd

    integer(c_int32_t) function link(existing, new)
      import
      character(len=*), intent(in) :: existing, new
    end function link

    integer(c_int32_t) function symlnk(target, linkname)
      import
      character(len=*), intent(in) :: target, linkname
    end function symlnk

    integer(c_int32_t) function rename(from, to)
      import
      character(len=*), intent(in) :: from, to
    end function rename

    integer(c_int32_t) function unlink(name)
      import
      character(len=*), intent(in) :: name
    end function unlink
  end interface

  ! File status arrays, written only on success.
  interface
    integer(c_int32_t) function stat(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int32_t), intent(inout) :: statb(13)
    end function stat

    integer(c_int32_t) function lstat(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int32_t), intent(inout) :: statb(13)
    end function lstat

    integer(c_int32_t) function fstat(lunit, statb)
      import
      integer(c_int32_t), intent(in) :: lunit
      integer(c_int32_t), intent(inout) :: statb(13)
    end function fstat

    integer(c_int32_t) function stat64(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int64_t), intent(inout) :: statb(13)
    end function stat64

    integer(c_int32_t) function lstat64(name, statb)
      import
      character(len=*), intent(in) :: name
      integer(c_int64_t), intent(inout) :: statb(13)
    end function lstat64

    integer(c_int32_t) function fstat64(lunit, statb)
      import
      integer(c_int32_t), intent(in) :: lunit
      integer(c_int64_t), intent(inout) :: statb(13)
    end function fstat64
  end interface
end module qel_files

! The character search and compare helpers of libqel. The areas of ef1asc
! and ef1cmc are bytes of any variable; ef1asc writes destination_len
! rounded up to a multiple of 4.
module qel_characters
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  private :: c_int32_t

  interface
    integer(c_int32_t) function lnblnk(string)
      import
      character(len=*), intent(in) :: string
    end function lnblnk

    integer(c_int32_t) function rindex(string, substring)
      import
      character(len=*), intent(in) :: string, substring
    end function rindex

    subroutine ef1asc(destination, destination_len, source, source_len)
      import
      !GCC$ ATTRIBUTES NO_ARG_CHECK :: destination, source
      !DIR$ IGNORE_TKR destination, source
      type(*), intent(inout) :: destination(*)
      integer(c_int32_t), intent(in) :: destination_len, source_len
      type(*), intent(in) :: source(*)
    end subroutine ef1asc

    integer(c_int32_t) function ef1cmc(first, first_len, second, second_len)
      import
      !GCC$ ATTRIBUTES NO_ARG_CHECK :: first, second
      !DIR$ IGNORE_TKR first, second
      type(*), intent(in) :: first(*), second(*)
      integer(c_int32_t), intent(in) :: first_len, second_len
    end function ef1cmc
  end interface
end module qel_characters

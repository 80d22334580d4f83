! The random-number routines of libqel. An absent flag, like 0, takes the
! next value.
module qel_random
  use, intrinsic :: iso_c_binding, only: c_double, c_float, c_int32_t
  implicit none
  private :: c_double, c_float, c_int32_t

  interface
    integer(c_int32_t) function irand(flag)
      import
      integer(c_int32_t), intent(in), optional :: flag
    end function irand

    real(c_float) function rand(flag)
      import
      integer(c_int32_t), intent(in), optional :: flag
    end function rand

    real(c_double) function drand(flag)
      import
      integer(c_int32_t), intent(in), optional :: flag
    end function drand

    real(c_float) function ran(seed)
      import
      integer(c_int32_t), intent(inout) :: seed
    end function ran
  end interface
end module qel_random

! The bit routines, conversions, range constants and special functions of
! libqel whose names are not standard intrinsics (those are in
! qel_intrinsics).
module qel_numeric
  use, intrinsic :: iso_c_binding, only: c_double, c_float, c_int16_t, c_int32_t, c_int64_t, c_intptr_t
  implicit none
  private :: c_double, c_float, c_int16_t, c_int32_t, c_int64_t, c_intptr_t

  ! Bit manipulation. bic, bis, setbit and bit take the bit number first.
  interface
    subroutine bic(n, word)
      import
      integer(c_int32_t), intent(in) :: n
      integer(c_int32_t), intent(inout) :: word
    end subroutine bic

    subroutine bis(n, word)
      import
      integer(c_int32_t), intent(in) :: n
      integer(c_int32_t), intent(inout) :: word
    end subroutine bis

    subroutine setbit(n, word, state)
      import
      integer(c_int32_t), intent(in) :: n, state
      integer(c_int32_t), intent(inout) :: word
    end subroutine setbit

    logical(4) function bit(n, word)
      import
      integer(c_int32_t), intent(in) :: n, word
    end function bit

    logical(4) function bjtest(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function bjtest

    logical(2) function bitest(word, n)
      import
      integer(c_int16_t), intent(in) :: word, n
    end function bitest

    logical(8) function bktest(word, n)
      import
      integer(c_int64_t), intent(in) :: word, n
    end function bktest

    integer(c_int32_t) function jibclr(word, n)
      import
      integer(c_int32_t), intent(in) :: word, n
    end function jibclr

    integer(c_int32_t) function jiand(a, b)
      import
      integer(c_int32_t), intent(in) :: a, b
    end function jiand
  end interface

  ! Conversions and range constants. loc takes anything, as the compiler's
  ! own LOC does; it never reads it.
  interface
    integer(c_intptr_t) function loc(variable)
      import
      !GCC$ ATTRIBUTES NO_ARG_CHECK :: variable
      !DIR$ IGNORE_TKR variable
      type(*) :: variable
    end function loc

    integer(c_int32_t) function long(value)
      import
      integer(c_int16_t), intent(in) :: value
    end function long

    integer(c_int16_t) function short(value)
      import
      integer(c_int32_t), intent(in) :: value
    end function short

    real(c_float) function flmax()
      import
    end function flmax

    real(c_float) function flmin()
      import
    end function flmin

    real(c_double) function dflmax()
      import
    end function dflmax

    real(c_double) function dflmin()
      import
    end function dflmin

    integer(c_int32_t) function inmax()
      import
    end function inmax
  end interface

  ! Special functions.
  interface
    real(c_float) function besj0(x)
      import
      real(c_float), intent(in) :: x
    end function besj0

    real(c_float) function besj1(x)
      import
      real(c_float), intent(in) :: x
    end function besj1

    real(c_float) function besjn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_float), intent(in) :: x
    end function besjn

    real(c_float) function besy0(x)
      import
      real(c_float), intent(in) :: x
    end function besy0

    real(c_float) function besy1(x)
      import
      real(c_float), intent(in) :: x
    end function besy1

    real(c_float) function besyn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_float), intent(in) :: x
    end function besyn

    real(c_double) function dbesj0(x)
      import
      real(c_double), intent(in) :: x
    end function dbesj0

    real(c_double) function dbesj1(x)
      import
      real(c_double), intent(in) :: x
    end function dbesj1

    real(c_double) function dbesjn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: x
    end function dbesjn

    real(c_double) function dbesy0(x)
      import
      real(c_double), intent(in) :: x
    end function dbesy0

    real(c_double) function dbesy1(x)
      import
      real(c_double), intent(in) :: x
    end function dbesy1

    real(c_double) function dbesyn(n, x)
      import
      integer(c_int32_t), intent(in) :: n
      real(c_double), intent(in) :: x
    end function dbesyn

    real(c_double) function derf(x)
      import
      real(c_double), intent(in) :: x
    end function derf

    real(c_double) function derfc(x)
      import
      real(c_double), intent(in) :: x
    end function derfc

    ! REAL*16: IEEE quadruple on x86_64, double-double on 32-bit PowerPC;
    ! left out for a compiler without that kind.
#ifndef QEL_NO_QUADRUPLE
    real(16) function qerf(x)
      real(16), intent(in) :: x
    end function qerf

    real(16) function qerfc(x)
      real(16), intent(in) :: x
    end function qerfc
#endif
  end interface
end module qel_numeric

! libqel's own versions of the standard intrinsics IAND, IOR, IEOR, NOT,
! ISHFT, ISHFTC, IBITS, IBSET, IBCLR, BTEST, MVBITS, ERF and ERFC, for
! programs that depend on their results where the intrinsics' differ (out
! of range bit positions and shifts, REAL error functions computed in
! double precision). The module qel does not give these names, so USE qel
! leaves the compiler's intrinsics as they are.
!
! Each name is generic over one specific of default kind: a call with
! default INTEGER (or REAL) scalars reaches the library, and every other
! call (arrays, other kinds, constant expressions excepted: those must be
! the intrinsic's) still finds the compiler's intrinsic.
module qel_intrinsics
  use, intrinsic :: iso_c_binding, only: c_float, c_int32_t
  implicit none
  private :: c_float, c_int32_t

  interface btest
    logical(4) function qel_btest(word, n) bind(c, name='btest_')
      import
      integer(c_int32_t), intent(in) :: word, n
    end function qel_btest
  end interface btest

  interface ibclr
    integer(c_int32_t) function qel_ibclr(word, n) bind(c, name='ibclr_')
      import
      integer(c_int32_t), intent(in) :: word, n
    end function qel_ibclr
  end interface ibclr

  interface ibset
    integer(c_int32_t) function qel_ibset(word, n) bind(c, name='ibset_')
      import
      integer(c_int32_t), intent(in) :: word, n
    end function qel_ibset
  end interface ibset

  interface iand
    integer(c_int32_t) function qel_iand(a, b) bind(c, name='iand_')
      import
      integer(c_int32_t), intent(in) :: a, b
    end function qel_iand
  end interface iand

  interface ior
    integer(c_int32_t) function qel_ior(a, b) bind(c, name='ior_')
      import
      integer(c_int32_t), intent(in) :: a, b
    end function qel_ior
  end interface ior

  interface ieor
    integer(c_int32_t) function qel_ieor(a, b) bind(c, name='ieor_')
      import
      integer(c_int32_t), intent(in) :: a, b
    end function qel_ieor
  end interface ieor

  interface not
    integer(c_int32_t) function qel_not(a) bind(c, name='not_')
      import
      integer(c_int32_t), intent(in) :: a
    end function qel_not
  end interface not

  interface ibits
    integer(c_int32_t) function qel_ibits(word, pos, len) bind(c, name='ibits_')
      import
      integer(c_int32_t), intent(in) :: word, pos, len
    end function qel_ibits
  end interface ibits

  interface ishft
    integer(c_int32_t) function qel_ishft(word, shift) bind(c, name='ishft_')
      import
      integer(c_int32_t), intent(in) :: word, shift
    end function qel_ishft
  end interface ishft

  interface ishftc
    integer(c_int32_t) function qel_ishftc(word, shift, size) bind(c, name='ishftc_')
      import
      integer(c_int32_t), intent(in) :: word, shift, size
    end function qel_ishftc
  end interface ishftc

  interface mvbits
    subroutine qel_mvbits(from, frompos, len, to, topos) bind(c, name='mvbits_')
      import
      integer(c_int32_t), intent(in) :: from, frompos, len, topos
      integer(c_int32_t), intent(inout) :: to
    end subroutine qel_mvbits
  end interface mvbits

  interface erf
    real(c_float) function qel_erf(x) bind(c, name='erf_')
      import
      real(c_float), intent(in) :: x
    end function qel_erf
  end interface erf

  interface erfc
    real(c_float) function qel_erfc(x) bind(c, name='erfc_')
      import
      real(c_float), intent(in) :: x
    end function qel_erfc
  end interface erfc
end module qel_intrinsics

! The conversions, range constants and special functions called as external
! functions of their Fortran types: a result of the wrong width or kind
! reads back as a wrong value here.
module reference_values
  implicit none
  private
  public :: single_erf, single_erfc, double_erf, double_erfc, near

contains

  ! The compiler's own erf and erfc of x in double precision, rounded.
  real function single_erf(x)
    real, intent(in) :: x
    single_erf = real(erf(real(x, 8)))
  end function single_erf

  real function single_erfc(x)
    real, intent(in) :: x
    single_erfc = real(erfc(real(x, 8)))
  end function single_erfc

  double precision function double_erf(x)
    double precision, intent(in) :: x
    double_erf = erf(x)
  end function double_erf

  double precision function double_erfc(x)
    double precision, intent(in) :: x
    double_erfc = erfc(x)
  end function double_erfc

  ! Within a few units in the last place: two libraries' Bessel functions
  ! need not agree to the bit.
  ! A result of the wrong kind misses by far more than the tolerance.
  elemental logical function near(got, expected, tolerance)
    double precision, intent(in) :: got, expected, tolerance
    near = abs(got - expected) <= tolerance * max(1.0d0, abs(expected))
  end function near

end module reference_values

program conversions
  use, intrinsic :: iso_c_binding, only: c_intptr_t, c_loc
  use checks, only: check
  use reference_values, only: single_erf, single_erfc, double_erf, double_erfc, near
  implicit none
  integer(c_intptr_t), external :: loc
  integer, external :: long, inmax
  integer(2), external :: short
  real, external :: flmax, flmin
  double precision, external :: dflmax, dflmin
  real, external :: besj0, besj1, besjn, besy0, besy1, besyn, erf, erfc
  double precision, external :: dbesj0, dbesj1, dbesjn, dbesy0, dbesy1, dbesyn
  double precision, external :: derf, derfc
  integer, target :: integers(2)
  real :: x
  double precision :: d
  character(len=16) :: option
  logical :: order_n_runs

  ! "no-order-n": the host's Bessel functions of order n cannot run here.
  call get_command_argument(1, option)
  order_n_runs = option /= 'no-order-n'

  call check(loc(integers(1)), transfer(c_loc(integers(1)), 0_c_intptr_t), 'loc')
  call check(loc(integers(2)) - loc(integers(1)), 4_c_intptr_t, 'loc step')

  call check(int(short(32767)), 32767, 'short(32767)')
  call check(int(short(32768)), -32768, 'short(32768)')
  call check(int(short(70000)), 4464, 'short(70000)')
  call check(int(short(-1)), -1, 'short(-1)')
  call check(int(short(65535)), -1, 'short(65535)')
  call check(long(-1_2), -1, 'long(-1)')
  call check(long(-huge(1_2) - 1_2), -32768, 'long(-32768)')

  call check(flmax() == huge(1.0), 'flmax')
  call check(flmin() == tiny(1.0), 'flmin')
  call check(dflmax() == huge(1.0d0), 'dflmax')
  call check(dflmin() == tiny(1.0d0), 'dflmin')
  call check(inmax(), huge(1), 'inmax')

  call check(besj0(0.0) == 1.0, 'besj0(0)')
  call check(dbesj0(0.0d0) == 1.0d0, 'dbesj0(0)')
  call check(derfc(0.0d0) == 1.0d0, 'derfc(0)')
  x = 1.5
  d = 1.5d0
  call check(near(dble(besj0(x)), bessel_j0(d), 1.0d-6), 'besj0')
  call check(near(dble(besj1(x)), bessel_j1(d), 1.0d-6), 'besj1')
  call check(near(dble(besy0(x)), bessel_y0(d), 1.0d-6), 'besy0')
  call check(near(dble(besy1(x)), bessel_y1(d), 1.0d-6), 'besy1')
  call check(near(dbesj0(d), bessel_j0(d), 1.0d-13), 'dbesj0')
  call check(near(dbesj1(d), bessel_j1(d), 1.0d-13), 'dbesj1')
  call check(near(dbesy0(d), bessel_y0(d), 1.0d-13), 'dbesy0')
  call check(near(dbesy1(d), bessel_y1(d), 1.0d-13), 'dbesy1')
  if (order_n_runs) then
    call check(near(dble(besjn(3, x)), bessel_jn(3, d), 1.0d-6), 'besjn')
    call check(near(dble(besyn(3, x)), bessel_yn(3, d), 1.0d-6), 'besyn')
    call check(near(dbesjn(3, d), bessel_jn(3, d), 1.0d-13), 'dbesjn')
    call check(near(dbesyn(3, d), bessel_yn(3, d), 1.0d-13), 'dbesyn')
  end if
  x = 0.5
  call check(erf(x) == single_erf(x), 'erf')
  call check(erfc(x) == single_erfc(x), 'erfc')
  call check(derf(0.5d0) == double_erf(0.5d0), 'derf')
  call check(derfc(0.5d0) == double_erfc(0.5d0), 'derfc')

end program conversions

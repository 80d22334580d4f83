! The REAL*16 error functions as a second compiler sees them: exact at zero,
! odd, and erf + erfc = 1 far beyond double precision.
program quadruple_error_function
  use checks, only: check
  implicit none
  real(16), external :: qerf, qerfc
  real(16) :: x
  integer :: quarter

  call check(qerf(0.0_16) == 0.0_16, 'qerf(0) is 0')
  call check(qerfc(0.0_16) == 1.0_16, 'qerfc(0) is 1')
  do quarter = 1, 4
    x = real(quarter, 16) / 4
    call check(abs(qerf(-x) + qerf(x)) < 1.0e-31_16, 'qerf is odd')
    call check(abs(qerf(x) + qerfc(x) - 1) < 1.0e-30_16, 'qerf + qerfc is 1')
    call check(abs(qerf(x) - real(erf(real(x, 8)), 16)) < 1.0e-15_16, 'qerf near double erf')
  end do
  call check(qerf(0.5_16) /= real(erf(0.5_8), 16), 'qerf carries more than double precision')
end program quadruple_error_function

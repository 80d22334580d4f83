! The REAL*16 error functions agree with the compiler's own.
program special_functions
  implicit none
  real(16), external :: qerf, qerfc
  real(16) :: x
  integer :: quarter

  ! Within [-1, 1]: beyond that, glibc's IBM long double erfc on 32-bit
  ! PowerPC uses an FPSCR instruction that qemu-ppc 7.2 does not know.
  do quarter = -4, 4
    x = real(quarter, 16) / 4
    if (qerf(x) /= erf(x)) call fail('qerf', x)
    if (qerfc(x) /= erfc(x)) call fail('qerfc', x)
  end do
  if (qerf(0.0_16) /= 0.0_16) call fail('qerf', 0.0_16)

contains

  subroutine fail(name, at)
    character(len=*), intent(in) :: name
    real(16), intent(in) :: at
    print *, name, ' differs at ', at
    error stop 1
  end subroutine fail

end program special_functions

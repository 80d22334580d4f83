! A user's timing of its own work. The argument names the clock mode that
! the environment gives etime: "processor" or "wall".
program elapsed
  use checks, only: check
  implicit none
  real, external :: dtime, etime, secnds
  integer(8), external :: gethrtime, gethrvtime
  integer(8), parameter :: work = 50000000_8
  character(len=16) :: mode
  real :: tarray(2), first, second, total, earlier, since_midnight, since_then
  integer(8) :: real_start, real_end, virtual_start, virtual_end

  call get_command_argument(1, mode)

  real_start = gethrtime()
  virtual_start = gethrvtime()
  call busy(work)
  virtual_end = gethrvtime()
  real_end = gethrtime()
  call check(virtual_end - virtual_start >= work, 'gethrvtime advances with our work')
  call check(real_end - real_start >= virtual_end - virtual_start, &
             'gethrtime passes at least as fast as our processor time')

  first = dtime(tarray)
  call check(first > 0.0, 'dtime counts the work since the start')
  call check(abs(first - (tarray(1) + tarray(2))) <= 1.0e-5 * first, 'dtime gives user + system')
  call busy(work)
  second = dtime(tarray)
  call check(second >= 0.049, 'the second dtime counts the second piece of work')
  call check(abs(second - (tarray(1) + tarray(2))) <= 1.0e-5 * second, &
             'the second dtime gives user + system')

  select case (mode)
  case ('processor')
    total = etime(tarray)
    call check(abs(total - (tarray(1) + tarray(2))) <= 1.0e-5 * total, 'etime gives user + system')
    call check(total >= first + second - 1.0e-4, 'etime counts all the work')
    call check(total - (first + second) < 0.05, 'the two dtimes cover the whole run')
  case ('wall')
    earlier = etime(tarray)
    real_start = gethrtime()
    call busy(work)
    real_end = gethrtime()
    total = etime(tarray)
    call check(tarray(1) == total .and. tarray(2) == 0.0, 'wall-clock etime fills the pair')
    call check(total - earlier >= real(real_end - real_start) * 1.0e-9 - 1.0e-5, &
               'wall-clock etime follows gethrtime')
  case default
    call check(.false., 'argument is processor or wall')
  end select

  since_midnight = secnds(0.0)
  call check(since_midnight >= 0.0 .and. since_midnight < 86401.0, 'secnds lies within the day')
  since_then = secnds(since_midnight)
  call check((since_then >= 0.0 .and. since_then < 60.0) .or. since_then < -86000.0, &
             'secnds counts from its origin (or the day turned)')

contains

  ! Spends this much of our own processor time.
  subroutine busy(nanoseconds)
    integer(8), intent(in) :: nanoseconds
    integer(8) :: start
    start = gethrvtime()
    do while (gethrvtime() - start < nanoseconds)
    end do
  end subroutine busy

end program elapsed

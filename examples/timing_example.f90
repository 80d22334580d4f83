! Times a computation and a pause: dtime and etime count processor time,
! secnds and gethrtime count the time that passes. etime gives wall-clock
! time instead when PARALLEL or OMP_NUM_THREADS holds a positive count.
! The checks hold in either mode, under load too.
!
! Runs under gfortran, flang-22 and flang-19.
program timing_example
  implicit none
  real, external :: dtime, etime, secnds
  integer(8), external :: gethrtime, gethrvtime
  external :: sleep
  real :: pair(2), processor, computing, total, started_at, passed
  integer(8) :: start, thread_start, nanoseconds
  double precision :: sum
  integer :: i

  started_at = secnds(0.0)
  start = gethrtime()
  thread_start = gethrvtime()
  processor = dtime(pair)

  sum = 0
  do i = 1, 3000000
    sum = sum + sqrt(dble(i))
  end do
  computing = dtime(pair)
  print '(a, f7.3, a, f7.3, a, f7.3, a)', 'computing: ', computing, ' s of processor time (', &
      pair(1), ' user,', pair(2), ' system)'
  if (computing < 0 .or. abs(computing - (pair(1) + pair(2))) > 1e-3) &
      error stop 'dtime is not user plus system time'

  call sleep(1)
  processor = dtime(pair)
  print '(a, f7.3, a)', 'sleeping:  ', processor, ' s of processor time'
  if (processor < 0 .or. processor > 0.5) error stop 'sleeping took processor time'

  nanoseconds = gethrtime() - start
  passed = secnds(started_at)
  print '(a, f7.3, a, f7.3, a)', 'time passed: ', nanoseconds / 1d9, ' s by gethrtime, ', &
      passed, ' s by secnds'
  if (nanoseconds < 1000000000_8) error stop 'the pause of a second was not counted'
  ! secnds counts from midnight, and starts again there.
  if (passed >= 0 .and. abs(passed - nanoseconds / 1d9) > 0.25) &
      error stop 'secnds and gethrtime disagree'
  print '(a, f7.3, a)', 'this thread computed for ', (gethrvtime() - thread_start) / 1d9, ' s'
  if (gethrvtime() <= thread_start) error stop 'the thread''s processor time did not grow'
  total = etime(pair)
  print '(a, f7.3, a, es10.3)', 'etime since the start: ', total, ' s; the sum was ', sum
  if (total < computing) error stop 'etime counts less than the computation took'
end program timing_example

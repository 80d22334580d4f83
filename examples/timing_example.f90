! Times a computation and a pause: dtime and etime count processor time,
! secnds and gethrtime count the time that passes. etime gives wall-clock
! time instead when PARALLEL or OMP_NUM_THREADS holds a positive count.
program timing_example
  implicit none
  real, external :: dtime, etime, secnds
  integer(8), external :: gethrtime, gethrvtime
  external :: sleep
  real :: pair(2), processor, total, started_at, passed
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
  processor = dtime(pair)
  print '(a, f7.3, a, f7.3, a, f7.3, a)', 'computing: ', processor, ' s of processor time (', &
      pair(1), ' user,', pair(2), ' system)'

  call sleep(1)
  processor = dtime(pair)
  print '(a, f7.3, a)', 'sleeping:  ', processor, ' s of processor time'

  nanoseconds = gethrtime() - start
  passed = secnds(started_at)
  print '(a, f7.3, a, f7.3, a)', 'time passed: ', nanoseconds / 1d9, ' s by gethrtime, ', &
      passed, ' s by secnds'
  print '(a, f7.3, a)', 'this thread computed for ', (gethrvtime() - thread_start) / 1d9, ' s'
  total = etime(pair)
  print '(a, f7.3, a, es10.3)', 'etime since the start: ', total, ' s; the sum was ', sum
  if (nanoseconds < 1000000000_8) error stop 'the pause of a second was not counted'
end program timing_example

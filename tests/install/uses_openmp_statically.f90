! A user's OpenMP program linked statically: the omp_ routines are those of
! its OpenMP runtime, so each thread has its own number and a lock
! excludes the others.
program uses_openmp_statically
  use qel, only: omp_get_thread_num, omp_get_num_threads, omp_init_lock, omp_set_lock, &
                 omp_unset_lock, omp_destroy_lock
  implicit none
  integer, parameter :: threads = 4, rounds = 20000
  integer :: seen(0:threads - 1), lock, total, i, me
  seen = -1
  total = 0
  call omp_init_lock(lock)
  !$omp parallel num_threads(threads) private(i, me) shared(seen, total, lock)
  me = omp_get_thread_num()
  if (omp_get_num_threads() == threads .and. me >= 0 .and. me < threads) seen(me) = me
  do i = 1, rounds
    call omp_set_lock(lock)
    total = total + 1
    call omp_unset_lock(lock)
  end do
  !$omp end parallel
  call omp_destroy_lock(lock)
  if (any(seen /= [(i, i = 0, threads - 1)])) error stop 'the threads did not each get their number'
  if (total /= threads * rounds) error stop 'the lock let two threads in at once'
  print '(a)', 'libqel serves its user'
end program uses_openmp_statically

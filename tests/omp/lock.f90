! A lock taken and released around some work, with the lock variable an
! INTEGER as in a program built without OpenMP.
program lock_use
  use checks
  implicit none
  logical, external :: omp_test_lock
  integer :: lock
  integer :: total, i

  total = 0
  call omp_init_lock(lock)
  do i = 1, 3
    call omp_set_lock(lock)
    total = total + i
    call omp_unset_lock(lock)
  end do
  call check(total, 6, 'work done under the lock')
  call check(omp_test_lock(lock), 'a free lock is taken')
  call check(.not. omp_test_lock(lock), 'a held lock is not taken again')
  call omp_unset_lock(lock)
  call omp_destroy_lock(lock)
  call check(lock, 0, 'a destroyed lock')
end program lock_use

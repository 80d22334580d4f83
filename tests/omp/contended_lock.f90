! Four threads of a program built with -fopenmp (libqel linked before its
! OpenMP runtime) contend for one lock through libqel's omp_ routines. The
! work under the lock is a plain read, a pause and a write of a shared
! counter, so a lock that excluded nobody would lose updates.
program contended_lock
  use omp_lib
  use checks
  implicit none
  integer, parameter :: team = 4, rounds = 2000
  integer(omp_lock_kind) :: lock
  integer :: counter, i
  logical :: taken_while_held, taken_when_free

  call omp_init_lock(lock)

  counter = 0
  !$omp parallel num_threads(team) private(i)
  do i = 1, rounds
    call omp_set_lock(lock)
    call increment_slowly(counter)
    call omp_unset_lock(lock)
  end do
  !$omp end parallel
  call check(counter, team * rounds, 'updates made under omp_set_lock')

  counter = 0
  !$omp parallel num_threads(team) private(i)
  do i = 1, rounds
    do while (.not. omp_test_lock(lock))
    end do
    call increment_slowly(counter)
    call omp_unset_lock(lock)
  end do
  !$omp end parallel
  call check(counter, team * rounds, 'updates made under omp_test_lock')

  ! Thread 0 holds the lock while thread 1 tries it, then releases it.
  taken_while_held = .true.
  taken_when_free = .false.
  !$omp parallel num_threads(2)
  if (omp_get_thread_num() == 0) call omp_set_lock(lock)
  !$omp barrier
  if (omp_get_thread_num() == 1) taken_while_held = omp_test_lock(lock)
  !$omp barrier
  if (omp_get_thread_num() == 0) call omp_unset_lock(lock)
  !$omp barrier
  if (omp_get_thread_num() == 1) then
    taken_when_free = omp_test_lock(lock)
    if (taken_when_free) call omp_unset_lock(lock)
  end if
  !$omp end parallel
  call check(.not. taken_while_held, 'a lock held by another thread is not taken')
  call check(taken_when_free, 'a lock released by another thread is taken')

  call omp_destroy_lock(lock)

contains

  ! Not atomic on purpose: read, let other threads run, write back.
  subroutine increment_slowly(total)
    integer, intent(inout) :: total
    integer :: seen, k
    integer, volatile :: spin
    seen = total
    spin = 0
    do k = 1, 50
      spin = spin + 1
    end do
    total = seen + 1
  end subroutine increment_slowly

end program contended_lock

! A program written for OpenMP, built without it: the run-time routines are
! external procedures, and the answers are those of one thread whatever the
! program asks for.
program queries
  use checks
  implicit none
  integer, external :: omp_get_num_threads, omp_get_max_threads, omp_get_thread_num
  integer, external :: omp_get_num_procs
  logical, external :: omp_in_parallel, omp_get_dynamic, omp_get_nested

  call omp_set_num_threads(8)
  call omp_set_dynamic(.true.)
  call omp_set_nested(.true.)
  call check(omp_get_num_threads(), 1, 'number of threads')
  call check(omp_get_max_threads(), 1, 'most threads')
  call check(omp_get_thread_num(), 0, 'thread number')
  call check(omp_get_num_procs(), 1, 'number of processors')
  call check(.not. omp_in_parallel(), 'not in a parallel region')
  call check(.not. omp_get_dynamic(), 'dynamic adjustment stays off')
  call check(.not. omp_get_nested(), 'nesting stays off')
end program queries

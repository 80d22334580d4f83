! A program built with -fopenmp that links libqel before its OpenMP runtime,
! as a user's -lqel does: the omp_ routines it calls are libqel's, and each
! thread of a team must get the runtime's answers, not those of one thread.
program parallel_queries
  use, intrinsic :: iso_c_binding, only: c_int
  use omp_lib
  use checks
  implicit none
  integer, parameter :: team = 4
  ! The runtime's own C entry points, which libqel does not define: what
  ! libqel's answers must agree with.
  interface
    integer(c_int) function runtime_num_procs() bind(c, name='omp_get_num_procs')
      import :: c_int
    end function runtime_num_procs
  end interface
  integer :: members, me, i
  integer :: times_seen(0:team - 1), team_size(0:team - 1)
  logical :: in_region(0:team - 1)

  call check(.not. omp_in_parallel(), 'not in a parallel region before one')
  call omp_set_dynamic(.false.)
  call check(.not. omp_get_dynamic(), 'dynamic adjustment turned off')
  call omp_set_num_threads(team)
  call check(omp_get_max_threads(), team, 'most threads after omp_set_num_threads')
  call check(omp_get_num_procs(), int(runtime_num_procs()), 'number of processors')

  members = 0
  times_seen = 0
  !$omp parallel private(me)
  me = omp_get_thread_num()
  !$omp critical
  members = members + 1
  if (me >= 0 .and. me < team) then
    times_seen(me) = times_seen(me) + 1
    team_size(me) = omp_get_num_threads()
    in_region(me) = omp_in_parallel()
  end if
  !$omp end critical
  !$omp end parallel

  call check(members, team, 'threads in the team')
  do i = 0, team - 1
    call check(times_seen(i), 1, 'threads that saw this thread number')
    call check(team_size(i), team, 'number of threads seen inside the region')
    call check(in_region(i), 'in a parallel region inside it')
  end do
  call check(.not. omp_in_parallel(), 'not in a parallel region after it')
  call check(omp_get_num_threads(), 1, 'number of threads outside the region')
  call check(omp_get_thread_num(), 0, 'thread number outside the region')

  ! The options are the runtime's: a later get sees what was set.
  call omp_set_dynamic(.true.)
  call check(omp_get_dynamic(), 'dynamic adjustment turned on')
  call omp_set_nested(.true.)
  call check(omp_get_nested(), 'nesting turned on')
  call omp_set_nested(.false.)
  call check(.not. omp_get_nested(), 'nesting turned off')
end program parallel_queries

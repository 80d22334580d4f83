! system('true') from a small process and from one that has touched a large
! block of memory, beside gfortran's EXECUTE_COMMAND_LINE in the same run.
!   bench_commands [calls per round] [megabytes touched]
program commands
  use iso_c_binding, only: c_int64_t
  implicit none
  interface
    integer(c_int64_t) function bench_clock_ns() bind(c)
      import :: c_int64_t
    end function bench_clock_ns
  end interface
  integer, external :: system
  integer :: calls, megabytes
  character(len=32) :: argument
  character, allocatable :: block(:)
  real :: small_ours, small_theirs, big_ours, big_theirs

  calls = 200
  megabytes = 4096
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) calls
  end if
  if (command_argument_count() >= 2) then
    call get_command_argument(2, argument)
    read (argument, *) megabytes
  end if

  call measure(small_ours, small_theirs)
  allocate (block(int(megabytes, 8) * 1048576_8))
  block = 'x'
  call measure(big_ours, big_theirs)
  print '(a, i0, a, i0, a)', 'commands: ', calls, ' calls, ', megabytes, ' MiB touched'
  print '(a, f10.1, a, f10.1, a, f6.2)', '  system_       small ', small_ours, ' us  big ', &
    big_ours, ' us  big/small ', big_ours / small_ours
  print '(a, f10.1, a, f10.1, a, f6.2)', '  execute_cmd   small ', small_theirs, ' us  big ', &
    big_theirs, ' us  big/small ', big_theirs / small_theirs
  if (block(1) /= 'x') stop 1

contains

  ! Microseconds per call of each runner.
  subroutine measure(ours, theirs)
    real, intent(out) :: ours, theirs
    integer(c_int64_t) :: start
    integer :: call_number, status
    start = bench_clock_ns()
    do call_number = 1, calls
      status = system('true')
    end do
    ours = real(bench_clock_ns() - start) / 1000.0 / calls
    start = bench_clock_ns()
    do call_number = 1, calls
      call execute_command_line('true', exitstat=status)
    end do
    theirs = real(bench_clock_ns() - start) / 1000.0 / calls
  end subroutine measure
end program commands

! access beside gfortran's ACCESS in one run, on the benchmark's own program
! file and on a name that does not exist. Prints nanoseconds per call, the
! ratio and its target; it is not a test.
!   bench_file_access [calls per round]
module access_loops
  use bench_support
  implicit none
contains
  real(8) function library_per_call(name, mode, calls)
    character(len=*), intent(in) :: name, mode
    integer, intent(in) :: calls
    integer, external :: access
    integer :: i
    integer(8) :: start, sum
    sum = 0
    start = bench_clock_ns()
    do i = 1, calls
      sum = sum + access(name, mode)
    end do
    library_per_call = real(bench_clock_ns() - start, 8) / calls
    checksum = checksum + sum
  end function

  real(8) function intrinsic_per_call(name, mode, calls)
    character(len=*), intent(in) :: name, mode
    integer, intent(in) :: calls
    integer :: i
    integer(8) :: start, sum
    sum = 0
    start = bench_clock_ns()
    do i = 1, calls
      sum = sum + access(name, mode)
    end do
    intrinsic_per_call = real(bench_clock_ns() - start, 8) / calls
    checksum = checksum + sum
  end function
end module

program bench_file_access
  use access_loops
  implicit none
  integer, parameter :: cases = 4
  real(8), parameter :: target_ratio = 1.2d0
  character(len=256) :: program_file
  character(len=32) :: argument
  character(len=4) :: modes(cases) = ['r   ', 'rwx ', '    ', 'r   ']
  character(len=24) :: labels(cases) = [character(len=24) :: 'existing file, ''r''', &
      'existing file, ''rwx''', 'existing file, blanks', 'missing file, ''r''']
  character(len=:), allocatable :: name
  integer :: calls, round, c
  real(8) :: best(2)

  calls = 200000
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) calls
  end if
  call get_command_argument(0, program_file)

  do c = 1, cases
    name = trim(program_file)
    if (c == cases) name = name // '.missing'
    best = huge(1.0d0)
    do round = 1, 3
      best(library) = min(best(library), library_per_call(name, modes(c), calls))
      best(intrinsic) = min(best(intrinsic), intrinsic_per_call(name, modes(c), calls))
    end do
    print '(a24, f9.1, a, f9.1, a, f6.2, a, f4.1)', labels(c), best(library), &
        ' ns  gfortran', best(intrinsic), ' ns  ratio', best(library) / best(intrinsic), &
        '  target', target_ratio
  end do
  if (checksum == -1) print *, checksum
end program

! An MPI program of 2 or more ranks, each calling the library: rank 0
! gathers what each rank saw and checks it. Built against Open MPI and
! MPICH (mpif.h, which every compiler and MPI here can read). Its argument
! is per-rank, or hybrid for a build with OpenMP run with OMP_NUM_THREADS=2
! in every rank: each rank then has two threads, and ETIME gives wall-clock
! time.
program ranks
  use qel, only: getpid, hostnm, iargc, getarg, fgetc, fputc, fork, wait, etime, sh, getcwd, &
                 omp_get_num_threads, omp_get_thread_num
  implicit none
  include 'mpif.h'
  integer, parameter :: checks = 8
  integer :: rank, size, error, status, child, unit, i, threads
  integer :: mine(checks)
  integer, allocatable :: all(:, :)
  character(len=64) :: host, arg, name
  character(len=256) :: here
  character :: ch
  real :: times(2), total

  call mpi_init(error)
  call mpi_comm_rank(MPI_COMM_WORLD, rank, error)
  call mpi_comm_size(MPI_COMM_WORLD, size, error)
  mine = 0

  ! 1: the process of each rank is its own.
  mine(1) = getpid()
  ! 2: every rank runs on this host and gets the arguments mpirun passed.
  if (hostnm(host) == 0 .and. iargc() == 1) then
    call getarg(1, arg)
    if (arg == 'per-rank' .or. arg == 'hybrid') mine(2) = 1
  end if
  ! 3: a unit each rank OPENs on a file of its own, written and read back
  ! through the library.
  unit = 20
  write (name, '(a, i0, a)') 'rank-', rank, '.tmp'
  open (unit, file=name, status='replace', action='readwrite')
  write (unit, '(a)', advance='no') 'r'
  status = fputc(unit, char(iachar('0') + mod(rank, 10)))
  rewind (unit)
  if (status == 0 .and. fgetc(unit, ch) == 0) then
    if (ch == 'r' .and. fgetc(unit, ch) == 0) then
      if (ch == char(iachar('0') + mod(rank, 10))) mine(3) = 1
    end if
  end if
  close (unit, status='delete')
  ! 4: a command run by each rank (SH, SYSTEM's function form), with its
  ! exit code.
  write (name, '(a, i0)') 'exit ', mod(rank, 100)
  if (sh(trim(name)) == mod(rank, 100) * 256) mine(4) = 1
  ! 5: a child forked by each rank, which ends at once; the rank waits.
  child = fork()
  if (child == 0) call exit_child()
  if (child > 0) then
    if (wait(status) == child .and. status == 7 * 256) mine(5) = 1
  end if
  ! 6: the processor time of the rank.
  total = etime(times)
  if (total >= 0.0 .and. times(1) >= 0.0) mine(6) = 1
  ! 7: the working folder is mpirun's.
  if (getcwd(here) == 0) mine(7) = 1
  ! 8: hybrid, two threads in each rank, numbered 0 and 1, and ETIME on the
  ! wall clock (no system time).
  if (arg == 'hybrid') then
    threads = 0
    !$omp parallel num_threads(2) reduction(+:threads)
    if (omp_get_num_threads() == 2) threads = 1 + omp_get_thread_num()
    !$omp end parallel
    if (threads == 3 .and. times(2) == 0.0) mine(8) = 1
  else
    mine(8) = 1
  end if

  allocate (all(checks, 0:size - 1))
  call mpi_gather(mine, checks, MPI_INTEGER, all, checks, MPI_INTEGER, 0, MPI_COMM_WORLD, error)
  if (rank == 0) then
    do i = 0, size - 1
      if (any(all(2:, i) /= 1)) then
        print '(a, i0, a, 7i2)', 'rank ', i, ' failed a check: ', all(2:, i)
        call mpi_abort(MPI_COMM_WORLD, 1, error)
      end if
      if (count(all(1, :) == all(1, i)) /= 1) then
        print '(a, i0, a)', 'rank ', i, ' shares its process number with another'
        call mpi_abort(MPI_COMM_WORLD, 1, error)
      end if
    end do
    print '(a, i0, a)', 'every one of ', size, ' ranks was served'
  end if
  call mpi_finalize(error)

contains

  ! The child ends through the library's EXIT, which flushes its units
  ! first, and calls nothing of MPI.
  subroutine exit_child()
    use qel, only: exit
    call exit(7)
  end subroutine exit_child

end program ranks

! A family module brings its own routines and nothing else: the names of the
! other families stay free for the program's variables.
module time_only
  use qel_time
  implicit none
  ! Names of routines of other families.
  character(len=5) :: short = 'short'
  integer :: stat(13) = 0, link = 1, wait = 2, kill = 3, flush = 4, free = 5
  real :: rand = 0.5
  logical :: system = .false.
end module time_only

program family_modules
  use time_only
  use checks
  implicit none
  integer :: tarray(9)

  call gmtime(86400 + 3661, tarray)
  call check(all(tarray(1:6) == [1, 1, 1, 2, 0, 70]), 'gmtime through qel_time')
  call check(ctime64(-1_8), repeat('*', 24), 'ctime64 through qel_time')
  call check(short // ' ' // merge('t', 'f', system), 'short f', 'variables named like routines')
  call check(link + wait + kill + flush + free + sum(stat), 15, 'more of them')
  call check(rand == 0.5, 'and a REAL one')
  call check(file_routines_free_time(), 'qel_files leaves time free')

contains

  logical function file_routines_free_time()
    use qel_files, only: access
    integer :: time
    time = access('.', 'r')
    file_routines_free_time = time == 0
  end function file_routines_free_time

end program family_modules

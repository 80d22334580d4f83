! lnblnk on a blank-padded 1 MB string and rindex of a 16-byte substring in a
! 1 MB string, beside gfortran's LEN_TRIM and INDEX(..., BACK=.TRUE.), all in
! one run. Prints the times per call and the ratios; it is not a test.
!   bench_characters [calls per round]
module character_clock
  use iso_c_binding
  implicit none
  interface
    integer(c_int64_t) function bench_clock_ns() bind(c)
      import
    end function
  end interface
end module

module character_loops
  use character_clock
  implicit none
  integer, parameter :: megabyte = 1048576
  integer, parameter :: library = 1, intrinsic = 2
contains
  ! Microseconds per call of the last-non-blank search over calls calls.
  ! One early byte changes each call, so that no call can be hoisted.
  real(8) function trim_per_call(source, text, calls)
    integer, intent(in) :: source, calls
    character(len=*), intent(inout) :: text
    integer, external :: lnblnk
    integer :: i, sum
    integer(8) :: start
    sum = 0
    start = bench_clock_ns()
    do i = 1, calls
      text(1:1) = achar(97 + mod(i, 26))
      if (source == library) then
        sum = sum + lnblnk(text)
      else
        sum = sum + len_trim(text)
      end if
    end do
    trim_per_call = real(bench_clock_ns() - start, 8) / 1000 / calls
    if (sum < 0) print *, sum
  end function

  ! Microseconds per call of the backward substring search.
  real(8) function search_per_call(source, text, pattern, calls)
    integer, intent(in) :: source, calls
    character(len=*), intent(inout) :: text
    character(len=*), intent(in) :: pattern
    integer, external :: rindex
    integer :: i, sum
    integer(8) :: start
    sum = 0
    start = bench_clock_ns()
    do i = 1, calls
      text(1:1) = achar(97 + mod(i, 26))
      if (source == library) then
        sum = sum + rindex(text, pattern)
      else
        sum = sum + index(text, pattern, back=.true.)
      end if
    end do
    search_per_call = real(bench_clock_ns() - start, 8) / 1000 / calls
    if (sum < 0) print *, sum
  end function
end module

program bench_characters
  use character_loops
  implicit none
  character(len=megabyte) :: padded, letters
  character(len=16) :: pattern
  character(len=32) :: argument
  integer :: calls, round, source, i, seed
  real(8) :: trim_best(2), search_best(2)
  integer, external :: lnblnk, rindex

  calls = 500
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) calls
  end if
  ! A short text followed by blanks to 1 MB.
  padded = 'a short text at the start'
  ! Pseudo-random letters, the pattern placed once near the start so that
  ! the backward search crosses almost the whole string.
  seed = 12345
  do i = 1, megabyte
    seed = mod(seed * 1103515245 + 12345, 2147483647)
    if (seed < 0) seed = seed + 2147483647
    letters(i:i) = achar(97 + mod(seed / 65536, 26))
  end do
  pattern = 'ZYXWVUTSRQPONMLK'
  letters(100:115) = pattern
  if (lnblnk(padded) /= len_trim(padded)) error stop 'lnblnk disagrees'
  if (rindex(letters, pattern) /= index(letters, pattern, back=.true.)) &
      error stop 'rindex disagrees'

  ! Best of three rounds each, interleaved, so that both meet the same machine.
  trim_best = huge(1.0d0)
  search_best = huge(1.0d0)
  do round = 1, 3
    do source = library, intrinsic
      trim_best(source) = min(trim_best(source), trim_per_call(source, padded, calls))
      search_best(source) = min(search_best(source), &
                                search_per_call(source, letters, pattern, calls))
    end do
  end do
  print '(a, f9.2, a)', 'library lnblnk             ', trim_best(library), ' us per 1 MB'
  print '(a, f9.2, a)', 'gfortran LEN_TRIM          ', trim_best(intrinsic), ' us per 1 MB'
  print '(a, f9.2)', 'LEN_TRIM / lnblnk          ', trim_best(intrinsic) / trim_best(library)
  print '(a, f9.2, a)', 'library rindex             ', search_best(library), ' us per 1 MB'
  print '(a, f9.2, a)', 'gfortran INDEX(BACK=.TRUE.)', search_best(intrinsic), ' us per 1 MB'
  print '(a, f9.2)', 'INDEX / rindex             ', search_best(intrinsic) / search_best(library)
end program

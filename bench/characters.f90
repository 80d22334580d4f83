! lnblnk beside gfortran's LEN_TRIM and rindex beside INDEX(..., BACK=.TRUE.),
! at lengths from 1 to 10**7 and on a 256-character variable holding 20, all
! in one run. Prints nanoseconds per call, the ratios and their target; it
! is not a test.
!   bench_characters [megabytes scanned per round]
module character_loops
  use bench_support
  implicit none
contains
  ! Nanoseconds per call of the last-non-blank search, each source in a loop
  ! of its own. The first byte changes each call, so that no call can be
  ! hoisted.
  real(8) function trim_per_call(source, text, calls)
    integer, intent(in) :: source, calls
    character(len=*), intent(inout) :: text
    integer(8) :: start
    start = bench_clock_ns()
    if (source == library) then
      call library_trims(text, calls)
    else
      call intrinsic_trims(text, calls)
    end if
    trim_per_call = real(bench_clock_ns() - start, 8) / calls
  end function

  subroutine library_trims(text, calls)
    character(len=*), intent(inout) :: text
    integer, intent(in) :: calls
    integer, external :: lnblnk
    integer :: i
    integer(8) :: sum
    sum = 0
    do i = 1, calls
      text(1:1) = achar(97 + mod(i, 26))
      sum = sum + lnblnk(text)
    end do
    checksum = checksum + sum
  end subroutine

  subroutine intrinsic_trims(text, calls)
    character(len=*), intent(inout) :: text
    integer, intent(in) :: calls
    integer :: i
    integer(8) :: sum
    sum = 0
    do i = 1, calls
      text(1:1) = achar(97 + mod(i, 26))
      sum = sum + len_trim(text)
    end do
    checksum = checksum + sum
  end subroutine

  ! Nanoseconds per call of the backward substring search; the byte that
  ! changes is the last one, away from the occurrence at the start.
  real(8) function search_per_call(source, text, pattern, calls)
    integer, intent(in) :: source, calls
    character(len=*), intent(inout) :: text
    character(len=*), intent(in) :: pattern
    integer(8) :: start
    start = bench_clock_ns()
    if (source == library) then
      call library_searches(text, pattern, calls)
    else
      call intrinsic_searches(text, pattern, calls)
    end if
    search_per_call = real(bench_clock_ns() - start, 8) / calls
  end function

  subroutine library_searches(text, pattern, calls)
    character(len=*), intent(inout) :: text
    character(len=*), intent(in) :: pattern
    integer, intent(in) :: calls
    integer, external :: rindex
    integer :: i, last
    integer(8) :: sum
    last = len(text)
    sum = 0
    do i = 1, calls
      if (last > len(pattern)) text(last:last) = achar(97 + mod(i, 4))
      sum = sum + rindex(text, pattern)
    end do
    checksum = checksum + sum
  end subroutine

  subroutine intrinsic_searches(text, pattern, calls)
    character(len=*), intent(inout) :: text
    character(len=*), intent(in) :: pattern
    integer, intent(in) :: calls
    integer :: i, last
    integer(8) :: sum
    last = len(text)
    sum = 0
    do i = 1, calls
      if (last > len(pattern)) text(last:last) = achar(97 + mod(i, 4))
      sum = sum + index(text, pattern, back=.true.)
    end do
    checksum = checksum + sum
  end subroutine
end module

program bench_characters
  use character_loops
  implicit none
  integer, parameter :: longest = 10000000, cases = 9
  ! Lengths of the text; 0 stands for the 256-character variable holding 20.
  integer, parameter :: lengths(cases) = &
      [1, 10, 0, 100, 1000, 10000, 100000, 1000000, longest]
  real(8), parameter :: target_ratio = 1.2d0
  ! The pattern occurs only at the start; 'e' starts one in every 26 bytes.
  character(len=*), parameter :: rare = 'Z', frequent = 'eZYX'
  character(len=:), allocatable :: blanks, letters, rare_text, frequent_text
  character(len=256) :: line
  character(len=32) :: argument, label
  integer :: megabytes, length, calls, round, source, i, seed, c
  real(8) :: best(3, 2)
  integer, external :: lnblnk, rindex

  megabytes = 64
  if (command_argument_count() >= 1) then
    call get_command_argument(1, argument)
    read (argument, *) megabytes
  end if
  allocate (character(len=longest) :: blanks, letters)
  blanks(:) = 'x'
  ! Pseudo-random lower-case letters.
  seed = 12345
  do i = 1, longest
    seed = mod(seed * 1103515245 + 12345, 2147483647)
    if (seed < 0) seed = seed + 2147483647
    letters(i:i) = achar(97 + mod(seed / 65536, 26))
  end do

  print '(a, i0, a)', 'per call, best of 3 rounds of ', megabytes, ' MB each'
  do c = 1, cases
    length = lengths(c)
    if (length == 0) then
      label = '20 in 256'
      line = letters(1:20)
      rare_text = line
      rare_text(1:1) = rare
      frequent_text = line
      frequent_text(1:len(frequent)) = frequent
    else
      write (label, '(i0)') length
      rare_text = letters(1:length)
      rare_text(1:1) = rare
      frequent_text = letters(1:length)
      if (length >= len(frequent)) frequent_text(1:len(frequent)) = frequent
    end if
    calls = int(min(2000000_8, max(20_8, int(megabytes, 8) * 1048576_8 / len(rare_text))))
    if (lnblnk(blanks(1:len(rare_text))) /= len_trim(blanks(1:len(rare_text)))) &
        error stop 'lnblnk disagrees'
    if (rindex(rare_text, rare) /= index(rare_text, rare, back=.true.) .or. &
        rindex(frequent_text, frequent) /= index(frequent_text, frequent, back=.true.)) &
        error stop 'rindex disagrees'

    ! Interleaved, so that both meet the same machine.
    best = huge(1.0d0)
    do round = 1, 3
      do source = library, intrinsic
        if (length == 0) then
          best(1, source) = min(best(1, source), trim_per_call(source, line, calls))
        else
          best(1, source) = min(best(1, source), &
                                trim_per_call(source, blanks(1:length), calls))
        end if
        best(2, source) = min(best(2, source), &
                              search_per_call(source, rare_text, rare, calls))
        best(3, source) = min(best(3, source), &
                              search_per_call(source, frequent_text, frequent, calls))
      end do
    end do
    call report('lnblnk / LEN_TRIM      ', best(1, :))
    call report('rindex / INDEX, ''Z''    ', best(2, :))
    call report('rindex / INDEX, ''eZYX'' ', best(3, :))
  end do
  if (checksum == -1) print *, checksum

contains

  subroutine report(what, times)
    character(len=*), intent(in) :: what
    real(8), intent(in) :: times(2)
    print '(a, a10, f13.1, a, f13.1, a, f6.2, a, f4.1)', what, trim(label), times(library), &
        ' ns  gfortran', times(intrinsic), ' ns  ratio', times(library) / times(intrinsic), &
        '  target', target_ratio
  end subroutine
end program

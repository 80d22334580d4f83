! The calendar routines called as a Fortran program calls them, declared
! external so that the compiler calls the library and not its own intrinsics
! of the same names. Runs with TZ=EST5EDT,M3.2.0,M11.1.0. The subroutine
! form of fdate is called from a unit of its own (fdate_subroutine.f90).
program calendar_clients
  use checks
  implicit none
  integer, external :: time
  character(len=24), external :: ctime, ctime64, fdate
  external :: fdate_as_subroutine, date, idate, itime, ltime, gmtime, ltime64, gmtime64
  character(len=30) :: long_text
  character(len=40) :: fdate_text
  character(len=24) :: function_text
  integer :: tarray(9)
  integer, parameter :: refused(9) = -1

  call check(ctime(0), 'Wed Dec 31 19:00:00 1969', 'ctime(0)')
  call check(ctime(-1), 'Wed Dec 31 18:59:59 1969', 'ctime(-1)')
  long_text = repeat('?', 30)
  long_text = ctime(2147483647)
  call check(long_text, 'Mon Jan 18 22:14:07 2038      ', 'ctime into 30 characters')
  call check(ctime64(1720000000_8), 'Wed Jul  3 05:46:40 2024', 'ctime64 in summer time')
  call check(ctime64(-1_8), repeat('*', 24), 'ctime64(-1)')
  call check(ctime64(2147483648_8), repeat('*', 24), 'ctime64(2147483648)')

  call gmtime(2147483647, tarray)
  call check_array(tarray, [7, 14, 3, 19, 0, 138, 2, 18, 0], 'gmtime(2147483647)')
  call gmtime(-1, tarray)
  call check_array(tarray, [59, 59, 23, 31, 11, 69, 3, 364, 0], 'gmtime(-1)')
  call gmtime64(-1_8, tarray)
  call check_array(tarray, refused, 'gmtime64(-1)')
  call ltime(0, tarray)
  call check_array(tarray, [0, 0, 19, 31, 11, 69, 3, 364, 0], 'ltime(0)')
  call ltime64(1720000000_8, tarray)
  call check_array(tarray, [40, 46, 5, 3, 6, 124, 3, 184, 1], 'ltime64 in summer time')
  call ltime64(2147483648_8, tarray)
  call check_array(tarray, refused, 'ltime64(2147483648)')

  call check_now()

contains

  subroutine check_array(got, expected, what)
    integer, intent(in) :: got(:), expected(:)
    character(len=*), intent(in) :: what
    integer :: i
    character(len=80) :: element
    do i = 1, size(expected)
      write (element, '(a, " element ", i0)') what, i
      call check(got(i), expected(i), trim(element))
    end do
  end subroutine check_array

  ! The routines of now against the conversions of time(), retried when the
  ! clock passes a second between the two readings.
  subroutine check_now()
    character(len=3), parameter :: months(12) = [character(len=3) :: 'Jan', 'Feb', &
        'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
    integer :: before, after, attempt, date_array(3), clock_array(3), now(9)
    character(len=9) :: short_date
    character(len=9) :: expected_date
    do attempt = 1, 5
      before = time()
      call fdate_as_subroutine(fdate_text)
      function_text = fdate()
      call date(short_date)
      call idate(date_array)
      call itime(clock_array)
      after = time()
      if (before == after) exit
    end do
    call check(before, after, 'one second for the readings of now')
    call check(fdate_text, ctime(before), 'call fdate(string)')
    call check(fdate_text(25:40), '', 'blanks after the date text of fdate')
    call check(function_text, ctime(before), 'string = fdate()')
    call ltime(before, now)
    write (expected_date, '(i2.2, "-", a3, "-", i2.2)') now(4), months(now(5) + 1), &
        mod(now(6), 100)
    call check(short_date, expected_date, 'date')
    call check_array(date_array, [now(4), now(5) + 1, now(6) + 1900], 'idate')
    call check_array(clock_array, [now(3), now(2), now(1)], 'itime')
  end subroutine check_now

end program calendar_clients

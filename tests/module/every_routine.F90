! A program that reaches every routine of the library through USE qel alone,
! started with the arguments "first" and "second", standard input holding
! "q", in a scratch directory of its own, with TZ=UTC and QEL_MODULE_TEST=set
! (and QEL_MODULE_TEST_BESSEL=no-order-n where the order-n Bessel functions
! cannot run).
! Every kind is written out, so the same source is built with and without
! -fdefault-integer-8 (and by flang) and must give the same results; the
! results of the library's INTEGER*4 functions land in default INTEGERs
! here and there, to show that they arrive converted.

! Procedures the library is handed: signal and alarm handlers, comparison
! functions, an I/O error handler.
module module_test_procedures
  use, intrinsic :: iso_c_binding, only: c_int, c_int32_t, c_double
  implicit none
  integer(c_int32_t) :: signal_deliveries = 0, signal_number = 0
  integer(c_int) :: alarm_number = 0
contains

  subroutine on_signal(signum)
    integer(c_int32_t), intent(in) :: signum
    signal_deliveries = signal_deliveries + 1_c_int32_t
    signal_number = signum
  end subroutine on_signal

  ! The forms legacy handlers come in: no INTENT, a function.
  subroutine on_signal_without_intent(signum)
    integer(c_int32_t) :: signum
    signal_deliveries = signal_deliveries + 1_c_int32_t
    signal_number = signum
  end subroutine on_signal_without_intent

  integer(c_int32_t) function on_signal_function(signum)
    integer(c_int32_t), intent(in) :: signum
    signal_deliveries = signal_deliveries + 1_c_int32_t
    signal_number = signum
    on_signal_function = 0
  end function on_signal_function

  subroutine on_alarm(signum)
    integer(c_int), value :: signum
    alarm_number = signum
  end subroutine on_alarm

  integer(c_int32_t) function compare_int32(a, b)
    integer(c_int32_t), intent(in) :: a, b
    compare_int32 = merge(-1_c_int32_t, merge(1_c_int32_t, 0_c_int32_t, a > b), a < b)
  end function compare_int32

  ! Largest first, so the order is the function's and not the bytes'.
  integer(c_int32_t) function compare_real64_descending(a, b)
    real(c_double), intent(in) :: a, b
    compare_real64_descending = merge(-1_c_int32_t, merge(1_c_int32_t, 0_c_int32_t, a < b), a > b)
  end function compare_real64_descending

  integer(c_int32_t) function compare_names(a, b)
    character(len=8), intent(in) :: a, b
    compare_names = merge(-1_c_int32_t, merge(1_c_int32_t, 0_c_int32_t, lgt(a, b)), llt(a, b))
  end function compare_names

  subroutine report_error()
    print '(a)', 'an I/O error'
  end subroutine report_error

end module module_test_procedures

! The function forms of FLUSH, SYSTEM, FDATE and SLEEP, where the module
! takes their subroutine forms: the module's names renamed away, the
! routines declared as functions, as the reference shows.
module function_forms
  use qel, qel_flush => flush, qel_system => system, qel_fdate => fdate, qel_sleep => sleep
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  integer(c_int32_t), external :: flush, system, sleep
  character(len=24), external :: fdate
end module function_forms

program every_routine
  use qel
  use qel_intrinsics
  use qelrt_api
  use kind_checks
  use module_test_procedures
  use, intrinsic :: iso_c_binding, only: c_double, c_f_pointer, c_float, c_funloc, c_int, &
                                         c_int16_t, c_int32_t, c_int64_t, c_int8_t, &
                                         c_intptr_t, c_loc, c_ptr, c_size_t
  implicit none
  integer, parameter :: i1 = c_int8_t, i2 = c_int16_t, i4 = c_int32_t, i8 = c_int64_t
  integer, parameter :: ip = c_intptr_t, r4 = c_float, r8 = c_double
  integer(i4), parameter :: enoent = 2, esrch = 3, ebadf = 9, echild = 10, eacces = 13
  integer(i4), parameter :: einval = 22, sigabrt = 6, sigusr1 = 10, sigalrm = 14
  ! Units of the program's own runtime: gfortran's are reached, flang's are
  ! not.
#ifdef __flang__
  logical(4), parameter :: own_units_reached = .false.
#else
  logical(4), parameter :: own_units_reached = .true.
#endif

  call remove_leftovers()
  call paths_and_file_status()
  call environment_queries()
  call signals_and_alarms()
  call process_control()
  call units_of_our_runtime()
  call default_units()
  call error_reports()
  call calendar_and_clocks()
  call bits()
  call conversions_and_special_functions()
  call character_helpers()
  call random_numbers()
  call memory_and_sorting()
  call openmp_serial_routines()

contains

  subroutine remove_leftovers()
    character(len=16), parameter :: names(*) = [character(len=16) :: 'paths.txt', &
      'hard.txt', 'moved.txt', 'soft.txt', 'stream.txt', 'handled.txt']
    integer :: i, ignored
    do i = 1, size(names)
      ignored = unlink(trim(names(i)))
    end do
  end subroutine remove_leftovers

  subroutine paths_and_file_status()
    character(len=1024) :: here, there
    integer(i4) :: statb(13)
    integer(i8) :: statb64(13)
    integer(i4), parameter :: file_type = int(o'170000', i4), symbolic_link = int(o'120000', i4)
    integer :: status

    call check(getcwd(here), 0_i4, 'getcwd')
    call check(here(1:1) == '/', 'getcwd gives an absolute path')
    there = '#'
    call check(getcwd(there(1:1)), -1_i4, 'getcwd into a variable too short')
    call check(there(1:1), '/', 'getcwd gives the leading part')

    open (10, file='paths.txt', status='replace')
    write (10, '(a)') 'abc'
    close (10)
    call check(access('paths.txt', 'rw'), 0_i4, 'access of a file that exists')
    status = access('missing.txt', 'r')
    call check(status == enoent, 'access of a missing file (ENOENT)')
    call check(access('paths.txt', 'q'), einval, 'access with a letter not in rwx')

    call check(chmod('paths.txt', 'a-w'), 0_i4, 'chmod a-w')
    if (getuid() /= 0) call check(access('paths.txt', 'w'), eacces, 'access w after a-w')
    call check(chmod('paths.txt', 'u+w'), 0_i4, 'chmod u+w')
    call check(access('paths.txt', 'w'), 0_i4, 'access w after u+w')

    call check(link('paths.txt', 'hard.txt'), 0_i4, 'link')
    call check(stat('hard.txt', statb), 0_i4, 'stat')
    call check(statb(4), 2_i4, 'stat: two links')
    call check(statb(8), 4_i4, 'stat: size of abc and a newline')
    call check(stat64('hard.txt', statb64), 0_i4, 'stat64')
    call check(statb64(8), 4_i8, 'stat64: size')
    call check(statb64(2), int(statb(2), i8), 'stat64 and stat agree on the serial number')

    call check(symlnk('paths.txt', 'soft.txt'), 0_i4, 'symlnk')
    call check(lstat('soft.txt', statb), 0_i4, 'lstat')
    call check(iand(statb(3), file_type), symbolic_link, 'lstat sees the link itself')
    call check(lstat64('soft.txt', statb64), 0_i4, 'lstat64')
    call check(int(statb64(3), i4), statb(3), 'lstat64 and lstat agree on the mode')

    ! Left as they were on failure.
    statb = -7
    call check(stat('missing.txt', statb), enoent, 'stat of a missing file')
    call check(all(statb == -7), 'a failed stat leaves the array alone')
    statb64 = -7
    call check(lstat64('missing.txt', statb64), enoent, 'lstat64 of a missing file')
    call check(all(statb64 == -7), 'a failed lstat64 leaves the array alone')

    call check(rename('hard.txt', 'moved.txt'), 0_i4, 'rename')
    call check(access('moved.txt', ' '), 0_i4, 'the renamed file exists')
    call check(unlink('moved.txt'), 0_i4, 'unlink of the renamed file')
    call check(unlink('soft.txt'), 0_i4, 'unlink of the link')
    call check(unlink('moved.txt'), enoent, 'unlink of a file that is gone')

    call check(chdir('/'), 0_i4, 'chdir /')
    call check(getcwd(there), 0_i4, 'getcwd in /')
    call check(there, '/', 'getcwd after chdir /')
    call check(chdir(trim(here)), 0_i4, 'chdir back')
  end subroutine paths_and_file_status

  subroutine environment_queries()
    ! Long enough for the path of the program, wherever the tree is.
    character(len=4096) :: text
    character(len=16) :: value
    character(len=*), parameter :: variable = 'QEL_MODULE_TEST'

    call check(iargc(), 2_i4, 'iargc')
    call getarg(1_i4, text)
    call check(text, 'first', 'getarg 1')
    call getarg(2_i4, text)
    call check(text, 'second', 'getarg 2')
    text = 'x'
    call getarg(3_i4, text)
    call check(text, '', 'getarg past the last argument')
    call getarg(0_i4, text)
    call check(index(text, 'every_routine') > 0, 'getarg 0 is the command name')

    call getenv(variable, value)
    call check(value, 'set', 'getenv')
    call getenv('QEL_MODULE_TEST_UNSET', value)
    call check(value, '', 'getenv of an unset variable')
    value = '#'
    call getenv_with_lengths(variable, value, len(variable, c_size_t), len(value, c_size_t))
    call check(value, 'set', 'getenv under its second name')

    ! A container may have no login name: blanks then.
    text = '#'
    call getlog(text)
    call check(text /= '#', 'getlog writes its variable')
    text = ''
    call check(hostnm(text), 0_i4, 'hostnm')
    call check(len_trim(text) > 0, 'hostnm gives a name')

    call check(getpid() > 0, 'getpid')
    call check(kill(getpid(), 0_i4), 0_i4, 'kill probe of this process')
    call check(getuid() >= 0 .and. getgid() >= 0, 'getuid and getgid')
  end subroutine environment_queries

  subroutine signals_and_alarms()
    integer(ip) :: previous
    integer :: i

    call check(signal(sigusr1, on_signal, -1_i4), 0_ip, 'signal finds the default')
    call check(kill(getpid(), sigusr1), 0_i4, 'kill SIGUSR1')
    call check(signal_deliveries, 1_i4, 'the handler ran once')
    call check(signal_number, sigusr1, 'the handler got the signal number')
    previous = signal(sigusr1, on_signal, 0_i4)
    call check(previous == transfer(c_funloc(on_signal), previous), &
               'restoring the default gives back the handler')
    call check(signal(65_i4, on_signal, -1_i4), -int(einval, ip), 'signal 65')
    call check(signal(sigusr1, on_signal_without_intent, -1_i4), 0_ip, &
               'signal takes a handler without INTENT')
    call check(kill(getpid(), sigusr1), 0_i4, 'kill SIGUSR1 again')
    call check(signal(sigusr1, on_signal_function, -1_i4) /= 0_ip, &
               'signal takes a function handler')
    call check(kill(getpid(), sigusr1), 0_i4, 'kill SIGUSR1 a third time')
    call check(signal_deliveries, 3_i4, 'every form of handler ran')
    call check(signal_number, sigusr1, 'the function handler got the signal number')
    previous = signal(sigusr1, on_signal, 0_i4)

    ! The host calls the alarm handler itself, with the number by value.
    call check(alarm(1_i4, on_alarm), 0_i4, 'alarm with none pending')
    do i = 1, 20
      if (alarm_number /= 0) exit
      call sleep(1_i4)
    end do
    call check(int(alarm_number, i4), sigalrm, 'the alarm handler got SIGALRM by value')
    call check(alarm(0_i4, on_alarm), 0_i4, 'alarm 0 after the alarm went off')
  end subroutine signals_and_alarms

  subroutine process_control()
    integer(i4) :: child, status
    integer :: result

    child = fork()
    if (child == 0) call exit(3_i4)
    call check(child > 0, 'fork in the parent')
    status = -1
    call check(wait(status), child, 'wait for the child that exits')
    call check(status, 3_i4 * 256_i4, 'exit status of the child')

    child = fork()
    if (child == 0) call abort()
    call check(wait(status), child, 'wait for the child that aborts')
    call check(iand(status, 127_i4), sigabrt, 'the child ended by SIGABRT')

    status = 42
    result = wait(status)
    call check(result == -echild, 'wait without children')
    call check(status, 42_i4, 'a failed wait leaves status alone')
    call check(kill(child, 0_i4), esrch, 'kill of a child that is gone')

    call system('exit 3')
    call check(system_status('exit 3'), 768_i4, 'system exit 3')
    call check(sh('exit 2'), 512_i4, 'sh exit 2')
    call sleep(0_i4)
    call check(sleep_left(0_i4), 0_i4, 'sleep 0 leaves nothing unslept')
  end subroutine process_control

  ! A unit of our own runtime behaves the same in every program.
  subroutine units_of_our_runtime()
    integer(i4), parameter :: unit = 21, handled = 31, not_open = 13
    integer(i4) :: status, statb(13)
    integer(i8) :: statb64(13)
    integer(ip) :: handler
    character :: ch
    integer :: position

    call qelrt_connect(unit, 'stream.txt', 'readwrite', 'stream', 4096_i4, status)
    call check(status, 0_i4, 'connect unit 21')
    call check(fputc(unit, 'x'), 0_i4, 'fputc x')
    call check(fputc(unit, 'y'), 0_i4, 'fputc y')
    call check(fputc(unit, 'z'), 0_i4, 'fputc z')
    call flush(unit)
    call check(flush_status(unit), 0_i4, 'flush')
    call check(ftell(unit), 3_i4, 'ftell after three characters')
    call check(ftello64(unit), 3_i8, 'ftello64 after three characters')
    call check(fstat(unit, statb), 0_i4, 'fstat')
    call check(statb(8), 3_i4, 'fstat: size')
    call check(fstat64(unit, statb64), 0_i4, 'fstat64')
    call check(statb64(8), 3_i8, 'fstat64: size')
    call check(fseek(unit, 0_i4, 0_i4), 0_i4, 'fseek to the start')
    call check(fgetc(unit, ch), 0_i4, 'fgetc')
    call check(ch, 'x', 'fgetc reads what fputc wrote')
    call check(fseeko64(unit, 2_i8, 0_i4), 0_i4, 'fseeko64 to the last character')
    call check(fgetc(unit, ch), 0_i4, 'fgetc of the last character')
    call check(ch, 'z', 'fgetc after fseeko64')
    call check(fgetc(unit, ch), -1_i4, 'fgetc at end of file')
    call check(ch, 'z', 'fgetc at end of file leaves ch alone')
    call check(getfd(unit) >= 0, 'getfd of a connected unit')
    call check(getfilep(unit) /= -1_ip .and. getfilep(unit) /= 0_ip, 'getfilep of a connected unit')
    call check(.not. isatty(unit), 'isatty of a file')
    call check(ttynam(unit), '', 'ttynam of a file')

    call qelrt_connect(handled, 'handled.txt', 'readwrite', 'stream', 4096_i4, status)
    call check(status, 0_i4, 'connect unit 31')
    call set_io_err_handler(int(handled, i8), report_error, status)
    call check(status, 0_i4, 'set_io_err_handler')
    handler = 0
    call get_io_err_handler(int(handled, i8), handler, status)
    call check(status, 0_i4, 'get_io_err_handler')
    call check(handler == transfer(c_funloc(report_error), handler), &
               'the handler read back is the one set')
    handler = 42
    call get_io_err_handler(int(not_open, i8), handler, status)
    call check(status, ebadf, 'get_io_err_handler of a unit not open')
    call check(handler, 42_ip, 'a failed get leaves the handler alone')
    call qelrt_disconnect(handled, status)
    call qelrt_disconnect(unit, status)
    call check(status, 0_i4, 'disconnect unit 21')

    ! A unit open nowhere: EBADF, and results that are negative arrive so.
    ch = '#'
    call check(fgetc(not_open, ch), ebadf, 'fgetc of a unit not open')
    call check(ch, '#', 'a refused fgetc leaves ch alone')
    position = ftell(not_open)
    call check(position == -ebadf, 'ftell of a unit not open')
    call check(ftello64(not_open), -int(ebadf, i8), 'ftello64 of a unit not open')
    call check(fgetc(-1_i4, ch), 1001_i4, 'fgetc of a negative unit')
    call check(getfd(not_open), -1_i4, 'getfd of a unit not open')
    call check(getfilep(not_open), -1_ip, 'getfilep of a unit not open')
    call check(.not. isatty(not_open), 'isatty of a unit not open')
    call check(ttynam(not_open), '', 'ttynam of a unit not open')
  end subroutine units_of_our_runtime

  ! The default units are the program's own runtime's.
  subroutine default_units()
    character :: ch
    integer(i4) :: status
    if (own_units_reached) then
      call check(getc(ch), 0_i4, 'getc')
      call check(ch, 'q', 'getc reads standard input')
      call check(putc('!'), 0_i4, 'putc')
      call check(putc(achar(10)), 0_i4, 'putc of a newline')
      call check(getfd(5_i4), 0_i4, 'getfd of unit 5')
    else
      ! flang's unit 5, still the preconnected one, is on standard input;
      ! how getc and putc pass characters is flang_default_units.f90's to show.
      call check(getfd(5_i4), 0_i4, 'getfd of flang''s unit 5')
      status = getc(ch)
      call check(status == 0 .or. status == ebadf, 'getc in a flang program')
      status = putc('!')
      call check(status == 0 .or. status == ebadf, 'putc in a flang program')
    end if
  end subroutine default_units

  subroutine error_reports()
    character(len=64) :: text
    character :: ch
    call check(fgetc(-1_i4, ch), 1001_i4, 'fgetc of a negative unit')
    call check(ierrno(), 1001_i4, 'ierrno after a negative unit')
    call check(fgetc(13_i4, ch), ebadf, 'fgetc of a unit not open')
    call check(ierrno(), ebadf, 'ierrno after EBADF')
    call gerror(text)
    call check(text, 'Bad file descriptor', 'gerror of EBADF')
    call perror('perror of EBADF: ')
    call check(ierrno(), ebadf, 'perror leaves errno alone')
  end subroutine error_reports

  subroutine calendar_and_clocks()
    integer(i4) :: now, tarray(9), iarray(3)
    real(r4) :: times(2), total
    character(len=13) :: stamp
    character(len=24) :: text
    integer(i8) :: before

    now = time()
    call check(now > 1700000000_i4, 'time is after 2023')
    call check(ctime(0_i4), 'Thu Jan  1 00:00:00 1970', 'ctime of 0')
    call check(ctime64(86400_i8), 'Fri Jan  2 00:00:00 1970', 'ctime64 of a day')
    call check(ctime64(-1_i8), repeat('*', 24), 'ctime64 before 1970')
    call fdate(text)
    if (text /= ctime(now)) call check(text, ctime(now + 1_i4), 'fdate is the date text of now')
    text = fdate_text()
    if (text /= ctime(now)) call check(text, ctime(now + 1_i4), 'fdate as a function')

    stamp = '#########tail'
    call date(stamp)
    call check(stamp(3:3) == '-' .and. stamp(7:7) == '-', 'date gives dd-Mon-yy')
    call check(stamp(10:), 'tail', 'date leaves the rest of its variable alone')
    call idate(iarray)
    call check(iarray(2) >= 1 .and. iarray(2) <= 12 .and. iarray(3) >= 2023, 'idate')
    call itime(iarray)
    call check(all(iarray >= 0) .and. iarray(1) <= 23, 'itime')

    call ltime(0_i4, tarray)
    call check(all(tarray == [0, 0, 0, 1, 0, 70, 4, 0, 0]), 'ltime of 0 in UTC')
    call gmtime(86400_i4 + 3661_i4, tarray)
    call check(all(tarray(1:6) == [1, 1, 1, 2, 0, 70]), 'gmtime of a day and 3661 seconds')
    call ltime64(86400_i8, tarray)
    call check(tarray(4), 2_i4, 'ltime64: the second day')
    call gmtime64(-1_i8, tarray)
    call check(all(tarray == -1), 'gmtime64 before 1970')

    total = dtime(times)
    call check(total >= 0.0_r4 .and. all(times >= 0.0_r4), 'dtime')
    total = etime(times)
    call check(total >= 0.0_r4 .and. abs(total - sum(times)) <= 1.0e-3_r4, 'etime')
    call check(secnds(0.0_r4) >= 0.0_r4 .and. secnds(0.0_r4) <= 86401.0_r4, 'secnds')
    before = gethrtime()
    call check(gethrtime() >= before .and. before > 0, 'gethrtime')
    call check(gethrvtime() > 0_i8, 'gethrvtime')
  end subroutine calendar_and_clocks

  subroutine bits()
    integer(i4) :: word
    word = 15
    call bic(3_i4, word)
    call check(word, 7_i4, 'bic')
    call bis(4_i4, word)
    call check(word, 23_i4, 'bis')
    call setbit(0_i4, word, 0_i4)
    call check(word, 22_i4, 'setbit 0')
    call check(bit(1_i4, word) .and. .not. bit(0_i4, word), 'bit')
    call check(btest(word, 2_i4) .and. .not. btest(word, 32_i4), 'btest')
    call check(bjtest(word, 4_i4), 'bjtest')
    call check(logical(bitest(4_i2, 2_i2), 4) .and. .not. logical(bitest(4_i2, 16_i2), 4), &
               'bitest')
    call check(bktest(2_i8**40, 40_i8) .and. .not. bktest(2_i8**40, 64_i8), 'bktest')
    call check(ibclr(7_i4, 0_i4), 6_i4, 'ibclr')
    call check(jibclr(7_i4, 1_i4), 5_i4, 'jibclr')
    call check(ibset(0_i4, 31_i4), -huge(0_i4) - 1_i4, 'ibset of the sign bit')
    call check(iand(12_i4, 10_i4), 8_i4, 'iand')
    call check(jiand(12_i4, 10_i4), 8_i4, 'jiand')
    call check(ior(12_i4, 10_i4), 14_i4, 'ior')
    call check(ieor(12_i4, 10_i4), 6_i4, 'ieor')
    call check(not(0_i4), -1_i4, 'not')
    call check(ibits(240_i4, 4_i4, 4_i4), 15_i4, 'ibits')
    call check(ishft(1_i4, 4_i4), 16_i4, 'ishft left')
    call check(ishft(-1_i4, -28_i4), 15_i4, 'ishft is a logical shift')
    call check(ishftc(1_i4, -1_i4, 32_i4), -huge(0_i4) - 1_i4, 'ishftc right by one')
    word = 0
    call mvbits(15_i4, 0_i4, 2_i4, word, 4_i4)
    call check(word, 48_i4, 'mvbits')
  end subroutine bits

  subroutine conversions_and_special_functions()
    integer(i4), target :: numbers(4)
    character(len=8), target :: text
    character(len=16) :: bessel_orders
#ifndef QEL_NO_QUADRUPLE
    real(16) :: quad
#endif
    call check(loc(numbers) == transfer(c_loc(numbers), 0_ip), 'loc of an array')
    call check(loc(numbers(3)) == transfer(c_loc(numbers(3)), 0_ip), 'loc of an element')
    call check(loc(text) == transfer(c_loc(text(1:1)), 0_ip), 'loc of a CHARACTER variable')
    call check(long(-2_i2), -2_i4, 'long')
    call check(short(65537_i4), 1_i2, 'short keeps the low half')
    call check(short(40000_i4), -25536_i2, 'short wraps')
    call check(flmax() == huge(0.0_r4) .and. flmin() == tiny(0.0_r4), 'flmax and flmin')
    call check(dflmax() == huge(0.0_r8) .and. dflmin() == tiny(0.0_r8), 'dflmax and dflmin')
    call check(inmax(), huge(0_i4), 'inmax')

    call check(besj0(0.5_r4), bessel_j0(0.5_r4), 1.0e-6_r4, 'besj0')
    call check(besj1(0.5_r4), bessel_j1(0.5_r4), 1.0e-6_r4, 'besj1')
    call check(besy0(0.5_r4), bessel_y0(0.5_r4), 1.0e-6_r4, 'besy0')
    call check(besy1(0.5_r4), bessel_y1(0.5_r4), 1.0e-6_r4, 'besy1')
    call check(dbesj0(0.5_r8), bessel_j0(0.5_r8), 1.0e-14_r8, 'dbesj0')
    call check(dbesj1(0.5_r8), bessel_j1(0.5_r8), 1.0e-14_r8, 'dbesj1')
    call check(dbesy0(0.5_r8), bessel_y0(0.5_r8), 1.0e-14_r8, 'dbesy0')
    call check(dbesy1(0.5_r8), bessel_y1(0.5_r8), 1.0e-14_r8, 'dbesy1')
    ! qemu-ppc stops the host's Bessel functions of order n with an
    ! instruction it does not know (QEL_MODULE_TEST_BESSEL=no-order-n).
    call getenv('QEL_MODULE_TEST_BESSEL', bessel_orders)
    if (bessel_orders /= 'no-order-n') then
      call check(besjn(2_i4, 0.5_r4), bessel_jn(2, 0.5_r4), 1.0e-6_r4, 'besjn')
      call check(besyn(2_i4, 0.5_r4), bessel_yn(2, 0.5_r4), 1.0e-4_r4, 'besyn')
      call check(dbesjn(2_i4, 0.5_r8), bessel_jn(2, 0.5_r8), 1.0e-14_r8, 'dbesjn')
      call check(dbesyn(2_i4, 0.5_r8), bessel_yn(2, 0.5_r8), 1.0e-12_r8, 'dbesyn')
    end if
    ! erf(0.5) and erfc(0.5), to the digits shown.
    call check(erf(0.5_r4), 0.5204998_r4, 1.0e-6_r4, 'erf')
    call check(erfc(0.5_r4), 0.4795001_r4, 1.0e-6_r4, 'erfc')
    call check(derf(0.5_r8), 0.5204998778130465_r8, 1.0e-15_r8, 'derf')
    call check(derfc(0.5_r8), 0.4795001221869535_r8, 1.0e-15_r8, 'derfc')
    ! A compiler without REAL(KIND=16) has no QERF and QERFC in the module.
#ifndef QEL_NO_QUADRUPLE
    quad = qerf(0.5_16)
    call check(abs(quad - 0.520499877813046537682746653891964529_16) < 1.0e-29_16, 'qerf')
    quad = qerfc(0.5_16)
    call check(abs(quad - 0.479500122186953462317253346108035471_16) < 1.0e-29_16, 'qerfc')
#endif
  end subroutine conversions_and_special_functions

  subroutine character_helpers()
    character(len=12) :: copy
    integer(i4), parameter :: four = 4, two = 2, three = 3
    call check(lnblnk('abc     '), 3_i4, 'lnblnk')
    call check(rindex('abcabc', 'bc'), 5_i4, 'rindex')
    call check(rindex('abc', ''), 4_i4, 'rindex of an empty substring')
    copy = '############'
    call ef1asc(copy, 3_i4, 'AB', two)
    call check(copy, 'AB  ########', 'ef1asc pads to a word')
    call check(ef1cmc('abd', three, 'abc', three), 1_i4, 'ef1cmc')
    call check(ef1cmc('ab', two, 'ab  ', four), 0_i4, 'ef1cmc pads with blanks')
  end subroutine character_helpers

  subroutine random_numbers()
    integer(i4), parameter :: largest = 2147483647
    integer(i4) :: first, second, seed
    real(r4) :: value
    first = irand(1_i4)
    call check(first, 1046848476_i4, 'irand(1)')
    second = irand()
    call check(irand(1_i4), first, 'irand(1) restarts')
    call check(irand(0_i4), second, 'irand(0) and irand() draw alike')
    call check(rand(1_i4) == real(first / real(largest, r8), r4), 'rand(1)')
    call check(rand() == real(second / real(largest, r8), r4), 'rand() continues')
    call check(drand(1_i4) == first / real(largest, r8), 'drand(1)')
    call check(drand() == second / real(largest, r8), 'drand() continues')
    seed = 1
    value = ran(seed)
    call check(seed, 69070_i4, 'ran updates its seed')
    call check(value == 269 * 2.0_r4**(-24), 'ran of seed 1')
  end subroutine random_numbers

  ! Writes four INTEGERs into the block at address and reads them back.
  subroutine use_block(address, what)
    integer(ip), intent(in) :: address
    character(len=*), intent(in) :: what
    integer(i4), pointer :: words(:)
    type(c_ptr) :: block
    call check(address /= 0, what // ' gives memory')
    block = transfer(address, block)
    call c_f_pointer(block, words, [4])
    words = [integer(i4) :: 11, -22, 33, huge(0_i4)]
    call check(all(words == [integer(i4) :: 11, -22, 33, huge(0_i4)]), what // ' block reads back')
  end subroutine use_block

  subroutine memory_and_sorting()
    integer(ip) :: address
    integer(i8) :: address64
    integer(i4) :: numbers(7)
    real(r8) :: reals(5)
    character(len=8) :: names(4)

    address = malloc(16_i4)
    call use_block(address, 'malloc')
    call free(address)
    address = malloc32i(16_i4)
    call use_block(address, 'malloc32i')
    call free32(address)
    address = malloc16i(16_i2)
    call use_block(address, 'malloc16i')
    call freep(address)
    address = malloc8i(16_i1)
    call use_block(address, 'malloc8i')
    call freep(address)
    address = malloc64i(16_i8)
    call use_block(address, 'malloc64i')
    call free64i(int(address, i8))
    address64 = malloc64(16_i8)
    call use_block(int(address64, ip), 'malloc64')
    call free64(address64)
    call check(malloc(-1_i4), 0_ip, 'malloc of -1')
    call check(malloc8i(-56_i1), 0_ip, 'malloc8i of 200 in a byte')
    call check(malloc64(-1_i8), 0_i8, 'malloc64 of -1')

    numbers = [integer(i4) :: 5, -3, 9, 0, -3, huge(0_i4), -huge(0_i4)]
    call qsort(numbers, size(numbers, kind=i4), 4_i4, compare_int32)
    call check(all(numbers == [-huge(0_i4), -3_i4, -3_i4, 0_i4, 5_i4, 9_i4, huge(0_i4)]), &
               'qsort of INTEGERs')
    reals = [2.5_r8, -1.0_r8, 1.0e300_r8, -0.5_r8, 0.0_r8]
    call qsort64(reals, 5_i8, 8_i8, compare_real64_descending)
    call check(all(reals == [1.0e300_r8, 2.5_r8, 0.0_r8, -0.5_r8, -1.0_r8]), 'qsort64 of REAL*8')
    names = [character(len=8) :: 'pear', 'apple', 'zucchini', 'fig']
    call qsort(names, 4_i4, 8_i4, compare_names)
    call check(all(names == [character(len=8) :: 'apple', 'fig', 'pear', 'zucchini']), &
               'qsort of CHARACTER*8')
  end subroutine memory_and_sorting

  ! Without an OpenMP runtime in the process: one thread, nothing kept.
  subroutine openmp_serial_routines()
    integer(i4) :: lock
    call check(omp_get_num_threads(), 1_i4, 'omp_get_num_threads')
    call check(omp_get_thread_num(), 0_i4, 'omp_get_thread_num')
    call check(omp_get_num_procs(), 1_i4, 'omp_get_num_procs')
    call omp_set_num_threads(4_i4)
    call check(omp_get_max_threads(), 1_i4, 'omp_get_max_threads after a setter')
    call omp_set_dynamic(.true._4)
    call omp_set_nested(.true._4)
    call check(.not. (omp_in_parallel() .or. omp_get_dynamic() .or. omp_get_nested()), &
               'omp_in_parallel, omp_get_dynamic and omp_get_nested')
    lock = 12345
    call omp_init_lock(lock)
    call check(lock, -1_i4, 'omp_init_lock makes a free lock')
    call check(omp_test_lock(lock), 'omp_test_lock takes a free lock')
    call check(lock, 1_i4, 'the lock is set')
    call omp_unset_lock(lock)
    call omp_set_lock(lock)
    call check(lock, 1_i4, 'omp_set_lock')
    call omp_unset_lock(lock)
    call check(lock, -1_i4, 'omp_unset_lock')
    call omp_destroy_lock(lock)
    call check(lock, 0_i4, 'omp_destroy_lock')
  end subroutine openmp_serial_routines

  ! The function forms, each in a scope of its own that takes them from
  ! function_forms instead of the program's qel.
  integer(i4) function system_status(command)
    use function_forms, only: system
    character(len=*), intent(in) :: command
    system_status = system(command)
  end function system_status

  integer(i4) function flush_status(lunit)
    use function_forms, only: flush
    integer(i4), intent(in) :: lunit
    flush_status = flush(lunit)
  end function flush_status

  integer(i4) function sleep_left(seconds)
    use function_forms, only: sleep
    integer(i4), intent(in) :: seconds
    sleep_left = sleep(seconds)
  end function sleep_left

  character(len=24) function fdate_text()
    use function_forms, only: fdate
    fdate_text = fdate()
  end function fdate_text

end program every_routine

! Calls that the module's interfaces must refuse at compile time, one per
! macro, each beside the call that is right (compiled when no macro is
! given). Each would go wrong at run time without the module: a result read
! at the wrong width, a unit number or handler argument at the wrong width,
! a handler that the host calls by value taking a reference, a routine that
! reads an argument the caller left out.
module rejected_call_procedures
  use, intrinsic :: iso_c_binding, only: c_int, c_int32_t, c_int64_t
  implicit none
contains
  subroutine on_signal(signum)
    integer(c_int32_t), intent(in) :: signum
    if (signum < 0) stop 1
  end subroutine on_signal

  subroutine on_signal_without_intent(signum)
    integer(c_int32_t) :: signum
    if (signum < 0) stop 1
  end subroutine on_signal_without_intent

  integer(c_int32_t) function on_signal_function(signum)
    integer(c_int32_t), intent(in) :: signum
    on_signal_function = signum
  end function on_signal_function

  subroutine on_alarm(signum)
    integer(c_int), value :: signum
    if (signum < 0) stop 1
  end subroutine on_alarm

  subroutine on_alarm_with_intent(signum)
    integer(c_int), value, intent(in) :: signum
    if (signum < 0) stop 1
  end subroutine on_alarm_with_intent

  subroutine on_alarm_without_argument()
  end subroutine on_alarm_without_argument

  integer(c_int32_t) function compare(a, b)
    integer(c_int32_t), intent(in) :: a, b
    compare = a - b
  end function compare

  integer(c_int64_t) function compare_wide(a, b)
    integer(c_int32_t), intent(in) :: a, b
    compare_wide = a - b
  end function compare_wide
end module rejected_call_procedures

program rejected_calls
  use qel
  use rejected_call_procedures
  use, intrinsic :: iso_c_binding, only: c_int32_t, c_int64_t, c_intptr_t
  implicit none
  integer(c_int32_t) :: status, statb(13), numbers(3)
  integer(c_int64_t) :: position, wide_unit, wide_count
  integer(c_intptr_t) :: previous
  integer :: default_unit
  character :: ch
  character(len=24) :: text
  real :: value

  default_unit = 5
  wide_unit = 5
  wide_count = 3
  numbers = [3, 1, 2]
#if defined(FTELL_CALLED_AS_SUBROUTINE)
  call ftell(5_c_int32_t)
#elif defined(FDATE_USED_AS_FUNCTION)
  text = fdate()
#elif defined(FLUSH_USED_AS_FUNCTION)
  status = flush(6_c_int32_t)
#elif defined(SLEEP_USED_AS_FUNCTION)
  status = sleep(1_c_int32_t)
#elif defined(WIDE_UNIT_TO_FGETC)
  status = fgetc(wide_unit, ch)
#elif defined(DEFAULT_INTEGER_UNIT)
  status = fgetc(default_unit, ch)
#elif defined(SHORT_STATUS_ARRAY)
  status = stat('x', statb(1:12))
#elif defined(CONSTANT_FOR_WAIT_STATUS)
  status = wait(0_c_int32_t)
#elif defined(REAL_FLAG_TO_RAND)
  value = rand(1.0)
#elif defined(SIGNAL_WITHOUT_FLAG)
  previous = signal(10_c_int32_t, on_signal)
#elif defined(COMPARISON_OF_WIDE_RESULT)
  call qsort(numbers, 3_c_int32_t, 4_c_int32_t, compare_wide)
#elif defined(WIDE_COUNT_TO_QSORT)
  call qsort(numbers, wide_count, 4_c_int32_t, compare)
#else
  position = ftell(5_c_int32_t)
  call fdate(text)
  call flush(6_c_int32_t)
  call sleep(0_c_int32_t)
  call system('true')
  status = fgetc(5_c_int32_t, ch)
  status = fgetc(int(default_unit, c_int32_t), ch)
  status = stat('x', statb)
  status = wait(status)
  value = rand(1_c_int32_t)
  previous = signal(10_c_int32_t, on_signal, 0_c_int32_t)
  previous = signal(10_c_int32_t, on_signal_without_intent, 0_c_int32_t)
  previous = signal(10_c_int32_t, on_signal_function, 0_c_int32_t)
  status = alarm(0_c_int32_t, on_alarm)
  status = alarm(0_c_int32_t, on_alarm_with_intent)
  status = alarm(0_c_int32_t, on_alarm_without_argument)
  call qsort(numbers, 3_c_int32_t, 4_c_int32_t, compare)
  call qsort64(numbers, wide_count, 4_c_int64_t, compare)
#endif
  print *, status, position, previous, ch, text, value, numbers, default_unit, wide_unit
end program rejected_calls

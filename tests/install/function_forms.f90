! The function forms of FLUSH, SYSTEM, FDATE and SLEEP beside the rest of
! the module, built with every warning as an error: qel_function_forms in
! place of qel, and single names of it beside qel.
program function_forms
  use qel_function_forms
  implicit none
  character(len=24) :: now
  if (system('exit 3') /= 3 * 256) error stop 'STATUS = SYSTEM(C)'
  print '(a)', 'written before the flush'
  if (flush(6) /= 0) error stop 'STATUS = FLUSH(6)'
  now = fdate()
  if (now(4:4) /= ' ' .or. now(20:20) /= ' ' .or. now(14:14) /= ':') error stop 'STRING = FDATE()'
  if (sleep(0) /= 0) error stop 'LEFT = SLEEP(0)'
  if (getpid() <= 0) error stop 'the rest of qel'
  call beside_qel
  print '(a)', 'libqel serves its user'
contains
  subroutine beside_qel
    use qel, qel_call_system => system
    use qel_function_forms, only: system
    integer :: status
    status = system('exit 2')
    if (status /= 2 * 256) error stop 'SYSTEM beside qel'
    call qel_call_system('true')
    call flush(6)
  end subroutine beside_qel
end program function_forms

! A user's program linked statically (gfortran -static): the unit routines
! reach the units it OPENs, in the order of its own statements.
program uses_qel_statically
  use qel
  implicit none
  character :: ch
  character(len=8) :: line
  open (11, file='static.tmp', status='replace', action='readwrite')
  write (11, '(a)', advance='no') 'ab'
  if (fputc(11, 'c') /= 0) error stop 'fputc on an OPENed unit'
  write (11, '(a)') 'd'
  rewind (11)
  if (fgetc(11, ch) /= 0) error stop 'fgetc on an OPENed unit'
  if (ch /= 'a') error stop 'fgetc read another character than the first'
  rewind (11)
  read (11, '(a)') line
  if (line /= 'abcd') error stop 'fputc wrote out of the order of the statements'
  close (11, status='delete')
  print '(a)', 'libqel serves its user'
end program uses_qel_statically

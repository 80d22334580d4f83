! A user's view of the last error: its number, its text, and a line on
! standard error (which the test compares with errors.expected).
program errors
  use checks, only: check, fail
  implicit none
  integer, external :: ierrno, fstat, stat
  external :: gerror, perror
  ! In a file of its own: one file cannot call gerror both ways.
  character(len=40), external :: text_as_function
  integer, parameter :: enoent = 2, negative_unit = 1001
  integer :: statb(13)
  character(len=40) :: text
  character(len=4) :: short_text
  character(len=30) :: prefix

  call check(fstat(-1, statb), negative_unit, 'fstat of unit -1')
  call check(ierrno(), negative_unit, 'ierrno after fstat')
  call gerror(text)
  if (text /= 'negative unit number') call fail('gerror after fstat: ' // text)
  call perror('fstat: ')

  call check(stat('/nonexistent-qel/missing.txt', statb), enoent, 'stat of a missing file')
  call check(ierrno(), enoent, 'ierrno after stat')
  call gerror(text)
  if (text /= 'No such file or directory') call fail('gerror after stat: ' // text)
  call gerror(short_text)
  if (short_text /= 'No s') call fail('gerror into a short variable: ' // short_text)
  if (text_as_function() /= text) call fail('text = gerror() gives the same text')
  call perror('stat missing.txt: ')
  prefix = 'errors:'
  call perror(prefix)
  call check(ierrno(), enoent, 'gerror and perror keep the error number')

end program errors

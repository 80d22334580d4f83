! The character helpers called from Fortran as external procedures, with the
! compiler passing the hidden lengths.
program characters
  use checks
  implicit none
  integer, external :: lnblnk, rindex, ef1cmc
  external :: ef1asc
  character(len=8) :: padded_abc = 'abc'
  character(len=0) :: empty
  character(len=12) :: copy
  character(len=1) :: tab
  integer :: length, source_length

  tab = achar(9)
  call check(lnblnk(padded_abc), 3, 'lnblnk of abc padded to 8')
  call check(lnblnk('        '), 0, 'lnblnk of blanks')
  call check(lnblnk(empty), 0, 'lnblnk of an empty string')
  call check(lnblnk('ab' // tab), 3, 'lnblnk of a trailing tab')

  call check(rindex('abcabc', 'bc'), 5, 'rindex of bc in abcabc')
  call check(rindex('abc', 'abcd'), 0, 'rindex of a longer substring')
  call check(rindex('abc', 'c '), 0, 'rindex with a trailing blank')
  call check(rindex('abc', empty), 4, 'rindex of an empty substring')
  call check(rindex(padded_abc, 'c'), 3, 'rindex in a padded variable')

  copy = '############'
  length = 5
  source_length = 2
  call ef1asc(copy, length, 'AB', source_length)
  call check(copy, 'AB      ####', 'ef1asc padding to a word')
  copy = '############'
  length = 4
  source_length = 10
  call ef1asc(copy, length, 'ABCDEFGHIJ', source_length)
  call check(copy, 'ABCD########', 'ef1asc cutting the source')
  copy = '############'
  length = 0
  call ef1asc(copy, length, 'AB', source_length)
  call check(copy, '############', 'ef1asc of length 0')

  call check(ef1cmc('ab', 2, 'ab  ', 4), 0, 'ef1cmc ignoring trailing blanks')
  call check(ef1cmc('ab', 2, 'abc', 3), -67, 'ef1cmc with a longer second')
  call check(ef1cmc('abd', 3, 'abc', 3), 1, 'ef1cmc of abd and abc')
  call check(ef1cmc(char(200), 1, char(100), 1), 100, 'ef1cmc of unsigned bytes')
end program characters

! A flang program's default units are flang's own, out of the library's
! reach: getc and putc refuse them as not open, as getfd does, rather than
! read and write the host's standard streams behind flang's buffers (where
! putc's character would come out after the PRINT that follows it).
! Standard input holds "q".
program flang_default_units
  use qel
  use kind_checks
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  integer(c_int32_t), parameter :: ebadf = 9
  character :: ch
  call check(getfd(5_c_int32_t), -1_c_int32_t, 'getfd of flang''s unit 5')
  ch = '#'
  call check(getc(ch), ebadf, 'getc of flang''s unit 5')
  call check(ch, '#', 'a refused getc leaves ch alone')
  call check(putc('!'), ebadf, 'putc on flang''s unit 6')
end program flang_default_units

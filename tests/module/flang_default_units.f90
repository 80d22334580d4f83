! A flang program's default units are flang's own: getc and putc pass their
! characters through flang's statements (in order with its READ and PRINT),
! and getfd gives the standard descriptor of unit 5, which flang
! preconnected. Standard input holds "q".
program flang_default_units
  use qel
  use kind_checks
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  character :: ch
  call check(getfd(5_c_int32_t), 0_c_int32_t, 'getfd of flang''s unit 5')
  ch = '#'
  call check(getc(ch), 0_c_int32_t, 'getc of flang''s unit 5')
  call check(ch, 'q', 'getc reads standard input')
  call check(putc('!'), 0_c_int32_t, 'putc on flang''s unit 6')
  call check(putc(new_line('a')), 0_c_int32_t, 'putc of a newline on flang''s unit 6')
end program flang_default_units

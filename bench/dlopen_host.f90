! A gfortran program that opens one shared library (RTLD_NOW) and prints
! the microseconds the dynamic linker took; bench_start_up runs it.
!   bench_dlopen_host library
program dlopen_host
  use iso_c_binding, only: c_char, c_double, c_null_char
  implicit none
  interface
    real(c_double) function bench_dlopen_us(path) bind(c)
      import :: c_char, c_double
      character(kind=c_char), intent(in) :: path(*)
    end function
  end interface
  character(len=4096) :: path
  call get_command_argument(1, path)
  print '(f0.3)', bench_dlopen_us(trim(path) // c_null_char)
end program

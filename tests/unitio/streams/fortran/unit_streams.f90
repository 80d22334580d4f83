! A user's session with the character and positioning routines, on units
! connected through the runtime, mixed with the runtime's own records.
program unit_streams
  use checks
  use qelrt_api
  implicit none
  integer, external :: fgetc, getc, fputc, putc, flush, fseek, fseeko64, ftell
  integer(8), external :: ftello64
  integer, parameter :: ebadf = 9, espipe = 29, not_readable = 1029, not_writable = 1028, &
                        negative_unit = 1001
  character(1), parameter :: newline = achar(10)

  call mixed_session('stream')
  call mixed_session('descriptor')
  call default_units()
  call failures()

contains

  subroutine mixed_session(path_kind)
    character(*), intent(in) :: path_kind
    integer, parameter :: u = 12
    character :: ch
    character(16) :: text
    integer :: length, status

    call qelrt_connect(u, 'mixed.txt', 'write', path_kind, 16, status)
    call check(status, 0, 'connect to make the file')
    call qelrt_disconnect(u, status)
    call qelrt_connect(u, 'mixed.txt', 'readwrite', path_kind, 16, status)
    call check(status, 0, 'connect for reading and writing')

    call qelrt_write(u, 'alpha', status)
    call check(status, 0, 'record write')
    call check(fputc(u, 'x'), 0, 'fputc after the record')
    call check(ftell(u), 7, 'ftell counts the pending output')
    call check(fseek(u, 0, 0), 0, 'fseek to the start')
    call check(fgetc(u, ch), 0, 'fgetc')
    call check(ch, 'a', 'the first character')
    call check(ftell(u), 1, 'ftell counts the read-ahead')
    call check(fputc(u, 'A'), 0, 'fputc over the second character')
    call check(fgetc(u, ch), 0, 'fgetc after fputc')
    call check(ch, 'p', 'the third character')
    call qelrt_read(u, text, length, status)
    call check(status, 0, 'record read after fgetc')
    call check(text(1:length), 'ha', 'the rest of the record')
    call qelrt_read(u, text, length, status)
    call check(text(1:length), 'x', 'the character written after the record')
    call qelrt_read(u, text, length, status)
    call check(status, -1, 'end of file of the records')
    call check(fseek(u, 0, 2), 0, 'fseek to the end')
    call qelrt_write(u, 'omega', status)
    call check(fputc(u, '!'), 0, 'fputc after the second record')
    call check(flush(u), 0, 'flush')
    call check(ftello64(u), 14_8, 'ftello64 at the end')
    call check(fseeko64(u, 0_8, 0), 0, 'fseeko64 to the start')
    call check(all_characters(u), 'aApha' // newline // 'xomega' // newline // '!', &
                    'the file read back with fgetc')
    ch = 'k'
    call check(fgetc(u, ch), -1, 'fgetc at the end of the file')
    call check(ch, 'k', 'ch keeps its value at the end of the file')
    call qelrt_disconnect(u, status)
    call check(status, 0, 'disconnect')
  end subroutine

  ! getc and putc on the default units, connected to files here.
  subroutine default_units()
    character :: ch
    integer :: status
    call qelrt_connect(6, 'shown.txt', 'write', 'stream', 64, status)
    call check(status, 0, 'connect the default output unit')
    call check(putc('o'), 0, 'putc')
    call check(putc('k'), 0, 'putc again')
    call check(flush(6), 0, 'flush the default output unit')
    call qelrt_connect(5, 'shown.txt', 'read', 'descriptor', 64, status)
    call check(status, 0, 'connect the default input unit')
    call check(getc(ch), 0, 'getc')
    call check(ch, 'o', 'getc reads what putc wrote')
    call check(getc(ch), 0, 'getc again')
    call check(ch, 'k', 'the second character')
    call check(getc(ch), -1, 'getc at the end of the file')
    call check(iachar(ch), 255, 'getc gives the byte 255 at the end of the file')
  end subroutine

  subroutine failures()
    character :: ch
    integer :: status
    ch = 'k'
    call check(fgetc(-1, ch), negative_unit, 'fgetc on a negative unit')
    call check(fgetc(77, ch), ebadf, 'fgetc on a unit that is not open')
    call check(ftell(77), -ebadf, 'ftell on a unit that is not open')
    call check(flush(77), 0, 'flush on a unit that is not open')
    call check(ch, 'k', 'ch is left alone by failures')
    call qelrt_connect(13, 'shown.txt', 'read', 'stream', 64, status)
    call check(fputc(13, 'x'), not_writable, 'fputc on a unit for reading')
    call qelrt_connect(14, 'other.txt', 'write', 'descriptor', 64, status)
    call check(fgetc(14, ch), not_readable, 'fgetc on a unit for writing')
    call check(fseek(13, 0, 7), 22, 'fseek with a whence the host refuses')
    call qelrt_disconnect(13, status)
    call qelrt_disconnect(14, status)
  end subroutine

  function all_characters(u) result(text)
    integer, intent(in) :: u
    character(:), allocatable :: text
    character :: ch
    text = ''
    do while (fgetc(u, ch) == 0)
      text = text // ch
    end do
  end function

end program

! Mixes WRITE and READ with single characters on a unit opened with OPEN:
! the characters land between the records, positions count every byte, and
! the character after a READ comes next.
!
! Runs under gfortran. A flang program gets EBADF from FTELL and FSEEK on
! this sequential unit (qel(3), "flang programs"): open it with
! ACCESS='STREAM' there.
program units_example
  implicit none
  integer, external :: fputc, fgetc, ftell, fseek
  integer, parameter :: data_unit = 21
  character(len=*), parameter :: characters = 'from fputc'
  character(len=40) :: line
  character :: ch
  integer :: i, status, position

  open (data_unit, file='units_example.txt', status='replace', action='readwrite')
  write (data_unit, '(a)') 'first record'
  do i = 1, len(characters)
    status = fputc(data_unit, characters(i:i))
    if (status /= 0) error stop 'fputc failed'
  end do
  status = fputc(data_unit, new_line('a'))
  write (data_unit, '(a)') 'last record'
  position = ftell(data_unit)
  print '(a, i0, a)', 'the file holds ', position, ' bytes'
  ! three lines, each with its newline
  if (position /= len('first record') + len(characters) + len('last record') + 3) &
      error stop 'ftell does not count every byte written'

  ! Back to the start: one record by READ, the next line by fgetc.
  status = fseek(data_unit, 0, 0)
  if (status /= 0) error stop 'fseek failed'
  read (data_unit, '(a)') line
  print '(2a)', 'READ:  ', trim(line)
  if (line /= 'first record') error stop 'the first record is not the one written'
  line = ' '
  do i = 1, len(line)
    status = fgetc(data_unit, ch)
    if (status /= 0) error stop 'fgetc failed'
    if (ch == new_line('a')) exit
    line(i:i) = ch
  end do
  print '(2a)', 'fgetc: ', trim(line)
  if (line /= characters) error stop 'the characters are not between the records'
  read (data_unit, '(a)') line
  print '(2a)', 'READ:  ', trim(line)
  if (line /= 'last record') error stop 'READ after fgetc lost the last record'
  status = fgetc(data_unit, ch)
  print '(a, i0)', 'fgetc at the end of the file: ', status
  if (status /= -1) error stop 'no end of file'
  close (data_unit, status='delete')
end program units_example

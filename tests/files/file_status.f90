! A user's look at a file through the status arrays, by name and by unit.
program file_status
  use checks, only: check, fail
  use qelrt_api
  implicit none
  integer, external :: stat, lstat, fstat, stat64, lstat64, fstat64, symlnk, unlink
  integer, parameter :: enoent = 2, ebadf = 9, negative_unit = 1001
  integer, parameter :: file_type = int(o'170000'), regular = int(o'100000')
  integer, parameter :: symbolic_link = int(o'120000')
  integer :: statb(13), other(13), unit_number, status
  integer(8) :: statb8(13), other8(13)
  character(len=200) :: padded_name

  ! Leftovers of an earlier run.
  status = unlink('data.txt')
  status = unlink('link.txt')

  open (newunit=unit_number, file='data.txt', status='replace', action='write')
  write (unit_number, '(a)') 'some data'
  close (unit_number)

  call check(stat('data.txt', statb), 0, 'stat of data.txt')
  call check(iand(statb(3), file_type), regular, 'data.txt is a regular file')
  call check(statb(4), 1, 'data.txt has one link')
  call check(statb(8), 10, 'data.txt holds ten bytes')
  padded_name = 'data.txt'
  call check(stat(padded_name, other), 0, 'stat through a long blank-padded name')
  if (any(other /= statb)) call fail('the padded name gives the same status')
  call check(stat64('data.txt', statb8), 0, 'stat64 of data.txt')
  if (any(statb8 /= int(statb, 8))) call fail('stat64 agrees with stat')

  call check(symlnk('data.txt', 'link.txt'), 0, 'symlnk')
  call check(lstat('link.txt', other), 0, 'lstat of the link')
  call check(iand(other(3), file_type), symbolic_link, 'lstat describes the link')
  call check(lstat64('link.txt', other8), 0, 'lstat64 of the link')
  call check(int(iand(other8(3), int(file_type, 8))), symbolic_link, 'lstat64 describes the link')
  call check(stat('link.txt', other), 0, 'stat of the link')
  call check(other(2), statb(2), 'stat follows the link to the file')

  other = -7
  call check(stat('missing.txt', other), enoent, 'stat of a missing file')
  call check(stat('   ', other), enoent, 'stat of a blank name')
  call check(lstat64('missing.txt', other8), enoent, 'lstat64 of a missing file')
  if (any(other /= -7)) call fail('a failing stat leaves statb alone')

  unit_number = 31
  call qelrt_connect(unit_number, 'data.txt', 'read', 'stream', 4096, status)
  call check(status, 0, 'connect unit 31')
  call check(stat('data.txt', statb), 0, 'stat while the unit is open')
  call check(fstat(unit_number, other), 0, 'fstat of unit 31')
  if (any(other /= statb)) call fail('fstat agrees with stat')
  call check(fstat64(unit_number, other8), 0, 'fstat64 of unit 31')
  if (any(other8 /= int(statb, 8))) call fail('fstat64 agrees with stat')
  call qelrt_disconnect(unit_number, status)
  call check(status, 0, 'disconnect unit 31')

  other = -7
  call check(fstat(unit_number, other), ebadf, 'fstat of a closed unit')
  call check(fstat(-1, other), negative_unit, 'fstat of unit -1')
  call check(fstat64(-1, other8), negative_unit, 'fstat64 of unit -1')
  if (any(other /= -7)) call fail('a failing fstat leaves statb alone')

  call check(unlink('link.txt'), 0, 'unlink the link')
  call check(unlink('data.txt'), 0, 'unlink the file')

end program file_status

! A user's session with the path routines in a scratch directory.
program paths
  use checks
  implicit none
  integer, external :: access, chdir, chmod, getcwd, link, symlnk, rename, unlink
  integer, parameter :: enoent = 2, eexist = 17, eacces = 13, einval = 22
  character(len=4096) :: long_dir
  character(len=4) :: short_dir
  character(len=1024) :: padded_name
  character(len=:), allocatable :: here
  integer :: unit_number, status

  call check(chdir('scratch'), 0, 'chdir into scratch')
  call check(getcwd(long_dir), 0, 'getcwd into a long variable')
  here = trim(long_dir)
  if (index(here, '/scratch') /= len(here) - 7) call fail('getcwd gives the scratch directory')
  call check(getcwd(short_dir), -1, 'getcwd into a short variable')
  if (short_dir /= here(1:4)) call fail('short getcwd holds the leading part')

  ! Leftovers of an earlier run.
  status = unlink('data.txt')
  status = unlink('hard.txt')
  status = unlink('soft.txt')
  status = unlink('renamed.txt')

  open (newunit=unit_number, file='data.txt', status='replace', action='write')
  write (unit_number, '(a)') 'some data'
  close (unit_number)

  call check(access('data.txt', ' '), 0, 'data.txt exists')
  call check(access('data.txt', 'rw'), 0, 'data.txt is readable and writable')
  call check(access('data.txt', 'x'), eacces, 'data.txt is not executable yet')
  call check(access('missing.txt', 'r'), enoent, 'missing.txt does not exist')
  call check(access('data.txt', 'q'), einval, 'q is not an access letter')

  call check(link('data.txt', 'hard.txt'), 0, 'link')
  call check(link('data.txt', 'hard.txt'), eexist, 'link onto an existing name')
  call check(symlnk('data.txt', 'soft.txt'), 0, 'symlnk')
  call check(access('soft.txt', 'r'), 0, 'the symbolic link leads to the file')

  call check(rename('hard.txt', 'renamed.txt'), 0, 'rename')
  call check(access('hard.txt', ' '), enoent, 'the old name is gone')
  padded_name = 'renamed.txt'
  call check(access(padded_name, 'r'), 36, 'a 1024-byte variable is too long for access')
  call check(rename(padded_name, 'hard.txt'), 0, 'but rename trims it')
  call check(rename('hard.txt', '   '), 1021, 'rename to an all-blank name')

  call check(chmod('data.txt', 'u+x'), 0, 'chmod u+x')
  call check(access('data.txt', 'x'), 0, 'data.txt is executable now')
  status = chmod('missing.txt', 'u+x')
  if (status == 0 .or. mod(status, 256) /= 0) call fail('chmod of a missing file gives an exit status')

  call check(unlink('soft.txt'), 0, 'unlink the symbolic link')
  call check(access('data.txt', ' '), 0, 'the file stays')
  call check(unlink('hard.txt'), 0, 'unlink the second name')
  call check(unlink('data.txt'), 0, 'unlink the file')
  call check(unlink('data.txt'), enoent, 'unlink it again')

  call check(chdir('..'), 0, 'chdir back')
  call check(getcwd(long_dir), 0, 'getcwd after chdir back')
  if (trim(long_dir) // '/scratch' /= here) call fail('back in the parent directory')
  deallocate (here)

end program paths

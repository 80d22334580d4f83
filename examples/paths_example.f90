! Shows where the program runs and what it may do with a file there. The
! module qel declares the routines (legacy code may declare them EXTERNAL
! instead, as the other examples do).
program paths_example
  use qel, only: getcwd, access, rename, unlink
  implicit none
  character(len=1024) :: here
  integer :: status, unit_number

  status = getcwd(here)
  if (status /= 0) stop 'getcwd failed'
  print '(a, a)', 'working in ', trim(here)

  open (newunit=unit_number, file='example.tmp', status='replace')
  write (unit_number, '(a)') 'hello'
  close (unit_number)

  print '(a, l1)', 'example.tmp readable and writable: ', access('example.tmp', 'rw') == 0
  print '(a, l1)', 'example.tmp executable: ', access('example.tmp', 'x') == 0
  status = rename('example.tmp', 'example.renamed')
  print '(a, i0)', 'rename: ', status
  status = unlink('example.renamed')
  print '(a, i0)', 'unlink: ', status
  print '(a, i0)', 'access of the removed file (ENOENT): ', access('example.renamed', ' ')
end program paths_example

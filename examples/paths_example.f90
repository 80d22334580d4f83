! Shows where the program runs and what it may do with a file there, and
! stops with an error when the library says otherwise. The module qel
! declares the routines (legacy code may declare them EXTERNAL instead, as
! the other examples do).
!
! Runs under gfortran, flang-22 and flang-19.
program paths_example
  use qel, only: getcwd, access, rename, unlink
  implicit none
  integer, parameter :: enoent = 2, eacces = 13
  character(len=1024) :: here
  integer :: unit_number

  if (getcwd(here) /= 0) error stop 'getcwd failed'
  print '(a, a)', 'working in ', trim(here)
  if (here(1:1) /= '/') error stop 'the working directory is not an absolute path'

  open (newunit=unit_number, file='example.tmp', status='replace')
  write (unit_number, '(a)') 'hello'
  close (unit_number)
  ! The file just made is in the directory getcwd names.
  if (access(trim(here) // '/example.tmp', 'r') /= 0) error stop 'example.tmp is not in it'

  print '(a, l1)', 'example.tmp readable and writable: ', access('example.tmp', 'rw') == 0
  if (access('example.tmp', 'rw') /= 0) error stop 'a new file must be readable and writable'
  print '(a, l1)', 'example.tmp executable: ', access('example.tmp', 'x') == 0
  if (access('example.tmp', 'x') /= eacces) error stop 'a new file must not be executable'

  if (rename('example.tmp', 'example.renamed') /= 0) error stop 'rename failed'
  if (access('example.tmp', ' ') /= enoent) error stop 'the old name is still there'
  if (access('example.renamed', 'r') /= 0) error stop 'the new name is not there'
  if (unlink('example.renamed') /= 0) error stop 'unlink failed'
  print '(a, i0)', 'access of the removed file (ENOENT): ', access('example.renamed', ' ')
  if (access('example.renamed', ' ') /= enoent) error stop 'the removed file is still there'
  print '(a)', 'every result as expected'
end program paths_example

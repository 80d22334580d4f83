! Sorts arrays in place with qsort and comparison functions of our own:
! INTEGERs in ascending order, DOUBLE PRECISION values largest first, and
! CHARACTER*8 names, whose comparison function takes fixed-length dummies
! (qsort passes no hidden lengths). The module qel gives qsort an interface
! that takes an array of any type; gfortran refuses arrays of different
! types passed to one routine declared only EXTERNAL.
!
! Runs under gfortran, flang-22 and flang-19.
module sort_orders
  implicit none
contains

  integer function ascending(a, b)
    integer, intent(in) :: a, b
    ascending = 0
    if (a < b) ascending = -1
    if (a > b) ascending = 1
  end function ascending

  integer function largest_first(a, b)
    double precision, intent(in) :: a, b
    largest_first = 0
    if (a > b) largest_first = -1
    if (a < b) largest_first = 1
  end function largest_first

  integer function by_name(a, b)
    character(len=8), intent(in) :: a, b
    by_name = 0
    if (llt(a, b)) by_name = -1
    if (lgt(a, b)) by_name = 1
  end function by_name

end module sort_orders

program sort_example
  use qel, only: qsort
  use sort_orders
  implicit none
  integer :: numbers(8) = [42, -7, 19, 0, 3, 2147483647, -2147483647, 19]
  double precision :: values(5) = [2.5d0, -1d0, 1d10, 0.125d0, 3d0]
  character(len=8) :: names(5) = ['pear    ', 'apple   ', 'fig     ', 'banana  ', 'cherry  ']

  call qsort(numbers, size(numbers), storage_size(numbers) / 8, ascending)
  print '(a, 8(1x, i0))', 'integers:', numbers
  if (any(numbers /= [-2147483647, -7, 0, 3, 19, 19, 42, 2147483647])) &
      error stop 'integers not in ascending order'

  call qsort(values, size(values), storage_size(values) / 8, largest_first)
  print '(a, 5(1x, g0))', 'largest first:', values
  if (any(values /= [1d10, 3d0, 2.5d0, 0.125d0, -1d0])) error stop 'values not largest first'

  call qsort(names, size(names), len(names), by_name)
  print '(a, 5(1x, a))', 'names:', names
  if (any(names /= [character(len=8) :: 'apple', 'banana', 'cherry', 'fig', 'pear'])) &
      error stop 'names not in alphabetical order'
end program sort_example

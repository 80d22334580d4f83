! A user's program that takes memory from each allocator through Cray
! pointers and gives it back through the matching routine, and sorts INTEGER,
! REAL*8 and CHARACTER*8 arrays with comparison functions of its own.
module comparisons
  implicit none
contains

  integer function compare_integers(a, b)
    integer, intent(in) :: a, b
    compare_integers = merge(-1, merge(1, 0, a > b), a < b)
  end function compare_integers

  ! Largest first, so the order is the function's and not the bytes'.
  integer function compare_reals_descending(a, b)
    real(8), intent(in) :: a, b
    compare_reals_descending = merge(-1, merge(1, 0, a < b), a > b)
  end function compare_reals_descending

  integer function compare_names(a, b)
    character(len=8), intent(in) :: a, b
    compare_names = merge(-1, merge(1, 0, lgt(a, b)), llt(a, b))
  end function compare_names

end module comparisons

module blocks
  use, intrinsic :: iso_c_binding, only: c_intptr_t
  use checks
  implicit none
contains

  ! Writes the block at address as four INTEGERs and reads it back through a
  ! second pointer to the same address.
  subroutine use_block(address, what)
    integer(c_intptr_t), intent(in) :: address
    character(len=*), intent(in) :: what
    integer :: written(4), read_back(4)
    pointer (writer, written)
    pointer (reader, read_back)
    if (address == 0) call fail(what // ' gives memory')
    writer = address
    written = [11, -22, 33, huge(0)]
    reader = address
    if (any(read_back /= [11, -22, 33, huge(0)])) call fail(what // ' block reads back')
  end subroutine use_block

end module blocks

program memory
  use, intrinsic :: iso_c_binding, only: c_intptr_t
  use checks
  use comparisons
  use blocks
  implicit none
  interface
    subroutine qsort(array, len, isize, compar)
      type(*), intent(inout) :: array(*)
      integer, intent(in) :: len, isize
      integer, external :: compar
    end subroutine qsort
    subroutine qsort64(array, len, isize, compar)
      type(*), intent(inout) :: array(*)
      integer(8), intent(in) :: len, isize
      integer, external :: compar
    end subroutine qsort64
  end interface
  integer(c_intptr_t), external :: malloc, malloc32i, malloc16i, malloc8i, malloc64i
  integer(8), external :: malloc64
  external :: free, free32, freep, free64, free64i
  integer(c_intptr_t) :: address
  integer(8) :: address8
  integer :: words(4)
  pointer (block, words)
  integer :: numbers(7)
  real(8) :: reals(5)
  character(len=8) :: names(4)

  address = malloc(16)
  call use_block(address, 'malloc')
  call free(address)
  address = malloc32i(16)
  call use_block(address, 'malloc32i')
  call free32(address)
  block = malloc16i(16_2)
  call use_block(block, 'malloc16i')
  call freep(block)
  block = malloc8i(16_1)
  call use_block(block, 'malloc8i')
  call freep(block)
  address = malloc64i(16_8)
  call use_block(address, 'malloc64i')
  call free64i(int(address, 8))
  address8 = malloc64(16_8)
  call use_block(int(address8, c_intptr_t), 'malloc64')
  call free64(address8)

  ! Sizes read at their own width: INTEGER*1 200 and INTEGER*2 40000 are
  ! negative there.
  call check(malloc(-1), 0_c_intptr_t, 'malloc of -1')
  call check(malloc8i(-56_1), 0_c_intptr_t, 'malloc8i of 200 in a byte')
  call check(malloc16i(-25536_2), 0_c_intptr_t, 'malloc16i of 40000 in INTEGER*2')
  call check(malloc64(-1_8), 0_8, 'malloc64 of -1')
  call check(malloc64i(-huge(0_8)), 0_c_intptr_t, 'malloc64i of a large negative size')

  numbers = [5, -3, 9, 0, -3, huge(0), -huge(0)]
  call qsort(numbers, size(numbers), 4, compare_integers)
  if (any(numbers /= [-huge(0), -3, -3, 0, 5, 9, huge(0)])) call fail('INTEGER sort')

  reals = [2.5d0, -1.0d0, 1.0d300, -0.5d0, 0.0d0]
  call qsort64(reals, 5_8, 8_8, compare_reals_descending)
  if (any(reals /= [1.0d300, 2.5d0, 0.0d0, -0.5d0, -1.0d0])) call fail('REAL*8 sort')

  names = [character(len=8) :: 'pear', 'apple', 'zucchini', 'fig']
  call qsort(names, size(names), len(names), compare_names)
  if (any(names /= [character(len=8) :: 'apple', 'fig', 'pear', 'zucchini'])) &
    call fail('CHARACTER*8 sort')

  ! A negative count or size leaves the array as it was.
  numbers = [3, 2, 1, 0, -1, -2, -3]
  call qsort(numbers, -1, 4, compare_integers)
  call qsort(numbers, size(numbers), -4, compare_integers)
  call qsort64(numbers, -7_8, 4_8, compare_integers)
  if (any(numbers /= [3, 2, 1, 0, -1, -2, -3])) call fail('negative counts sort nothing')
end program memory

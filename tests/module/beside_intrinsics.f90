! USE qel leaves the standard intrinsics as they are: on arrays, on other
! kinds and in constant expressions. USE qel_intrinsics gives the library's
! versions for default scalars only, and the intrinsics for the rest.
module values_read_at_run_time
  implicit none
  ! Read, not constant, so that no call is folded away.
  integer :: seven = 7, three = 3, forty = 40
  real :: one = 1.0
end module values_read_at_run_time

program beside_intrinsics
  use qel
  use checks
  use values_read_at_run_time
  implicit none
  integer, parameter :: masked = iand(7, 3), moved = ishft(1, 4), flipped = not(0)
  integer :: v(3) = [1, 2, 3], w(3)
  integer(8) :: big
  integer(2) :: small

  call check(masked, 3, 'iand in a constant expression')
  call check(moved, 16, 'ishft in a constant expression')
  call check(flipped, -1, 'not in a constant expression')
  w = iand(v, 1)
  call check(all(w == [1, 0, 1]), 'iand of an array')
  w = ishft(v, 1)
  call check(all(w == [2, 4, 6]), 'ishft of an array')
  call check(all(btest(v, 0) .eqv. [.true., .false., .true.]), 'btest of an array')
  big = ishft(1_8, forty)
  call check(big, 2_8**40, 'ishft of an INTEGER*8')
  call check(btest(big, forty) .and. .not. btest(big, 39), 'btest of an INTEGER*8')
  call check(ibset(0_8, forty), 2_8**40, 'ibset of an INTEGER*8')
  call check(ieor(big, big), 0_8, 'ieor of INTEGER*8')
  small = ior(1_2, 2_2)
  call check(int(small), 3, 'ior of INTEGER*2')
  call check(ibits(-1_8, 60, 4), 15_8, 'ibits of an INTEGER*8')
  call mvbits(v, 0, 1, w, 4)
  call check(all(w == [18, 4, 22]), 'mvbits of arrays')
  call check(abs(erf(1d0) - 0.8427007929497149d0) < 1d-15, 'erf of a DOUBLE PRECISION')
  call check(abs(erfc(real(one, 8)) - 0.1572992070502851d0) < 1d-15, &
             'erfc of a DOUBLE PRECISION')
  call check(iand(seven, three), 3, 'iand of default scalars')
  call check(library_versions(), 'the library''s own versions')
  call check(iargc(), 0, 'a routine of the library beside them')

contains

  logical function library_versions()
    use qel_intrinsics
    integer :: x(2) = [5, 6]
    ! Default scalars reach the library; an array and another kind still
    ! find the intrinsic.
    library_versions = iand(seven, three) == 3 .and. ishft(seven, forty) == 0 &
                       .and. all(iand(x, 4) == [4, 4]) .and. iand(7_8, 3_8) == 3_8 &
                       .and. abs(erf(one) - 0.8427008) < 1e-6 .and. .not. btest(seven, forty)
  end function library_versions

end program beside_intrinsics

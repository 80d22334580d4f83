! The memory and sort routines of libqel. The comparison function gets two
! elements by reference, of whatever type the array holds, so only its
! INTEGER result is declared.
module qel_memory
  use, intrinsic :: iso_c_binding, only: c_int16_t, c_int32_t, c_int64_t, c_int8_t, c_intptr_t
  implicit none
  private :: c_int16_t, c_int32_t, c_int64_t, c_int8_t, c_intptr_t

  interface
    integer(c_intptr_t) function malloc(size)
      import
      integer(c_int32_t), intent(in) :: size
    end function malloc

    integer(c_intptr_t) function malloc32i(size)
      import
      integer(c_int32_t), intent(in) :: size
    end function malloc32i

    integer(c_intptr_t) function malloc16i(size)
      import
      integer(c_int16_t), intent(in) :: size
    end function malloc16i

    integer(c_intptr_t) function malloc8i(size)
      import
      integer(c_int8_t), intent(in) :: size
    end function malloc8i

    integer(c_intptr_t) function malloc64i(size)
      import
      integer(c_int64_t), intent(in) :: size
    end function malloc64i

    integer(c_int64_t) function malloc64(size)
      import
      integer(c_int64_t), intent(in) :: size
    end function malloc64

    subroutine free(address)
      import
      integer(c_intptr_t), intent(in) :: address
    end subroutine free

    subroutine free32(address)
      import
      integer(c_intptr_t), intent(in) :: address
    end subroutine free32

    subroutine freep(address)
      import
      integer(c_intptr_t), intent(in) :: address
    end subroutine freep

    subroutine free64(address)
      import
      integer(c_int64_t), intent(in) :: address
    end subroutine free64

    subroutine free64i(address)
      import
      integer(c_int64_t), intent(in) :: address
    end subroutine free64i

    subroutine qsort(array, len, isize, compar)
      import
      type(*), intent(inout) :: array(*)
      integer(c_int32_t), intent(in) :: len, isize
      integer(c_int32_t), external :: compar
    end subroutine qsort

    subroutine qsort64(array, len, isize, compar)
      import
      type(*), intent(inout) :: array(*)
      integer(c_int64_t), intent(in) :: len, isize
      integer(c_int32_t), external :: compar
    end subroutine qsort64
  end interface
end module qel_memory

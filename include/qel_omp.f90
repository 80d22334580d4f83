! The OpenMP routines of libqel. The lock variable is an INTEGER*4, as
! omp_lock_kind.
module qel_omp
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  private :: c_int32_t

  interface
    integer(c_int32_t) function omp_get_num_threads()
      import
    end function omp_get_num_threads

    integer(c_int32_t) function omp_get_max_threads()
      import
    end function omp_get_max_threads

    integer(c_int32_t) function omp_get_thread_num()
      import
    end function omp_get_thread_num

    integer(c_int32_t) function omp_get_num_procs()
      import
    end function omp_get_num_procs

    logical(4) function omp_in_parallel()
    end function omp_in_parallel

    logical(4) function omp_get_dynamic()
    end function omp_get_dynamic

    logical(4) function omp_get_nested()
    end function omp_get_nested

    subroutine omp_set_num_threads(threads)
      import
      integer(c_int32_t), intent(in) :: threads
    end subroutine omp_set_num_threads

    subroutine omp_set_dynamic(enabled)
      logical(4), intent(in) :: enabled
    end subroutine omp_set_dynamic

    subroutine omp_set_nested(enabled)
      logical(4), intent(in) :: enabled
    end subroutine omp_set_nested

    subroutine omp_init_lock(lock)
      import
      integer(c_int32_t), intent(out) :: lock
    end subroutine omp_init_lock

    subroutine omp_destroy_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end subroutine omp_destroy_lock

    subroutine omp_set_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end subroutine omp_set_lock

    subroutine omp_unset_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end subroutine omp_unset_lock

    logical(4) function omp_test_lock(lock)
      import
      integer(c_int32_t), intent(inout) :: lock
    end function omp_test_lock
  end interface
end module qel_omp

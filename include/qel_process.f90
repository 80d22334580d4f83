! The process environment queries, process control and signal routines of
! libqel.
module qel_process
  use, intrinsic :: iso_c_binding, only: c_char, c_int32_t, c_intptr_t, c_size_t
  implicit none
  private :: c_char, c_int32_t, c_intptr_t, c_size_t

  ! Environment queries.
  interface
    subroutine getarg(k, arg)
      import
      integer(c_int32_t), intent(in) :: k
      character(len=*), intent(out) :: arg
    end subroutine getarg

    integer(c_int32_t) function iargc()
      import
    end function iargc

    subroutine getenv(ename, evalue)
      import
      character(len=*), intent(in) :: ename
      character(len=*), intent(out) :: evalue
    end subroutine getenv

    ! The same routine under its second exported name, which no Fortran name
    ! can spell: the hidden lengths are written out.
    subroutine getenv_with_lengths(ename, evalue, ename_len, evalue_len) &
        bind(c, name='__getenv_')
      import
      character(kind=c_char), intent(in) :: ename(*)
      character(kind=c_char), intent(out) :: evalue(*)
      integer(c_size_t), value :: ename_len, evalue_len
    end subroutine getenv_with_lengths

    subroutine getlog(name)
      import
      character(len=*), intent(out) :: name
    end subroutine getlog

    ! Untouched when the host cannot give the name.
    integer(c_int32_t) function hostnm(name)
      import
      character(len=*), intent(inout) :: name
    end function hostnm

    integer(c_int32_t) function getpid()
      import
    end function getpid

    integer(c_int32_t) function getuid()
      import
    end function getuid

    integer(c_int32_t) function getgid()
      import
    end function getgid
  end interface

  ! Process control and signals. SLEEP is CALLed, as existing code writes it.
  interface
    subroutine abort()
    end subroutine abort

    subroutine exit(status)
      import
      integer(c_int32_t), intent(in) :: status
    end subroutine exit

    integer(c_int32_t) function fork()
      import
    end function fork

    ! status is untouched when there is no child to wait for.
    integer(c_int32_t) function wait(status)
      import
      integer(c_int32_t), intent(inout) :: status
    end function wait

    integer(c_int32_t) function kill(pid, signum)
      import
      integer(c_int32_t), intent(in) :: pid, signum
    end function kill

    subroutine sleep(itime)
      import
      integer(c_int32_t), intent(in) :: itime
    end subroutine sleep

    ! The host calls proc itself, with the signal number by value: a
    ! subroutine or function with one INTEGER, VALUE argument, or with none.
    integer(c_int32_t) function alarm(time, proc)
      import
      integer(c_int32_t), intent(in) :: time
      external :: proc
    end function alarm

    ! CALL system(string), as existing code mostly writes it; the wait
    ! status is dropped (see the reference for the function form).
    subroutine system(string)
      import
      character(len=*), intent(in) :: string
    end subroutine system

    integer(c_int32_t) function sh(string)
      import
      character(len=*), intent(in) :: string
    end function sh

    ! flag negative installs proc; 0 and 1 restore the default and ignore the
    ! signal (proc is then not used). The previous handling, as an address.
    ! proc is any subroutine or function of one INTEGER argument, which it
    ! gets by reference; its result, if any, is ignored.
    integer(c_intptr_t) function signal(signum, proc, flag)
      import
      integer(c_int32_t), intent(in) :: signum, flag
      external :: proc
    end function signal
  end interface
end module qel_process

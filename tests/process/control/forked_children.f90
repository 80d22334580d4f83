! Children forked while another thread of the program is in the middle of a
! WRITE: that thread's unit stays locked in them for good, and whatever flush
! point a child reaches must still end it. The first argument says how the
! other thread is busy:
!   held        inside one WRITE for the whole test; the children come from
!               the program's own fork(), and write a line of their own;
!   held_first  the same, with no call of the library before the forks (it
!               then learns of them from the count of threads: skipped, with
!               status 77, where the count is not the program's own, under an
!               emulator or a sanitizer with a thread of its own);
!   writing     one long record after another; the children come from
!               fork_ and write nothing themselves (a statement of theirs
!               could find the runtime's unit table locked, which no library
!               can help).
! The second says how each child ends: exit, system (then exit), abort, or
! fork (a grandchild that writes and exits, then exit). Every child must end
! in time, no line the parent wrote before a fork may appear twice, and no
! record that the other thread had begun may be written by a child. The
! forks are made on a third thread, started after the busy one (qemu-user
! can start threads in a child only when it was forked on the thread started
! last).
! The other thread's work, and its flags (in C: its stores must be seen).
module busy_thread
  use, intrinsic :: iso_c_binding, only: c_bool
  implicit none
  private
  public :: busy_unit, items, hold_busy_unit, write_busy_unit, busy_record
  interface
    logical(c_bool) function stop_asked() bind(c, name='qel_test_stop_asked')
      import :: c_bool
    end function
    subroutine enter_and_wait() bind(c, name='qel_test_enter_and_wait')
    end subroutine
  end interface
  integer, parameter :: busy_unit = 30, items = 200
  character(len=*), parameter :: record_format = '(a, i0, *(1x, i0))'

contains

  subroutine hold_busy_unit() bind(c)
    write (busy_unit, '(2a)') 'half record, ', entered_text()
  end subroutine

  function entered_text()
    character(len=4) :: entered_text
    call enter_and_wait()
    entered_text = 'done'
  end function

  ! The record is made inside the statement, which holds the unit most of
  ! the time.
  subroutine write_busy_unit() bind(c)
    integer :: record, i
    record = 0
    do while (.not. stop_asked())
      record = record + 1
      write (busy_unit, record_format) 'record ', record, (i, i = 1, items)
    end do
  end subroutine

  function busy_record(record)
    integer, intent(in) :: record
    character(len=1024) :: busy_record
    integer :: i
    write (busy_record, record_format) 'record ', record, (i, i = 1, items)
  end function

end module busy_thread

! The forks, on a thread of their own, and how each child ends.
module forking
  use checks
  use, intrinsic :: iso_c_binding, only: c_int32_t
  implicit none
  private
  public :: fork_children, main_unit, main_path, most_children, children, pids, held, ending
  interface
    subroutine default_abort() bind(c, name='qel_test_default_abort')
    end subroutine
    integer(c_int32_t) function program_fork() bind(c, name='qel_test_program_fork')
      import :: c_int32_t
    end function
  end interface
  ! EXTERNAL: the compilers' own EXIT, ABORT and SYSTEM would not reach the
  ! library.
  integer, external :: fork, system, wait
  external :: exit, abort
  ! gfortran flushes its units in the order of their numbers and stops at
  ! the first one left locked: the children's unit comes before the busy one.
  integer, parameter :: main_unit = 20
  character(len=*), parameter :: main_path = 'forked_children.main'
  integer, parameter :: most_children = 16
  integer :: children
  integer(c_int32_t) :: pids(most_children)
  logical :: held
  character(len=16) :: ending

contains

  subroutine fork_children() bind(c)
    integer :: k
    do k = 1, children
      write (main_unit, '(a, i0)') 'parent ', k
      if (held) then
        ! fork_ would wait for the held unit, as the runtime's own flush does.
        flush (main_unit)
        pids(k) = program_fork()
      else
        pids(k) = fork()
      end if
      if (pids(k) == 0) call end_child(k)
      call check(pids(k) > 0, 'fork')
    end do
  end subroutine

  subroutine end_child(k)
    integer, intent(in) :: k
    integer :: grandchild, status
    if (held) write (main_unit, '(a, i0)') 'child ', k
    select case (ending)
    case ('exit')
      call exit(0)
    case ('system')
      call exit(merge(0, 1, system('true') == 0))
    case ('abort')
      call default_abort()
      call abort()
    case ('fork')
      grandchild = fork()
      if (grandchild == 0) then
        if (held) write (main_unit, '(a, i0)') 'grandchild ', k
        call exit(0)
      end if
      call exit(merge(0, 1, wait(status) == grandchild .and. status == 0))
    end select
    call exit(2)
  end subroutine

end module forking

program forked_children
  use busy_thread
  use forking
  use checks
  use, intrinsic :: iso_c_binding, only: c_bool, c_funloc, c_funptr, c_int32_t
  implicit none
  interface
    integer(c_int32_t) function start_thread(body) bind(c, name='qel_test_start_thread')
      import :: c_funptr, c_int32_t
      type(c_funptr), value :: body
    end function
    subroutine join_thread() bind(c, name='qel_test_join_thread')
    end subroutine
    subroutine ask_stop() bind(c, name='qel_test_ask_stop')
    end subroutine
    subroutine wait_entered() bind(c, name='qel_test_wait_entered')
    end subroutine
    subroutine release() bind(c, name='qel_test_release')
    end subroutine
    subroutine end_within(children, count, seconds, statuses) bind(c, name='qel_test_end_within')
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: children(*)
      integer(c_int32_t), value :: count, seconds
      integer(c_int32_t), intent(out) :: statuses(*)
    end subroutine
    logical(c_bool) function threads_counted() bind(c, name='qel_test_threads_counted')
      import :: c_bool
    end function
    integer(c_int32_t) function run_on_new_thread(body) bind(c, name='qel_test_run_on_new_thread')
      import :: c_funptr, c_int32_t
      type(c_funptr), value :: body
    end function
    integer(c_int32_t) function aborted(status) bind(c, name='qel_test_aborted')
      import :: c_int32_t
      integer(c_int32_t), value :: status
    end function
    integer(c_int32_t) function exited(status) bind(c, name='qel_test_exited')
      import :: c_int32_t
      integer(c_int32_t), value :: status
    end function
  end interface
  ! EXTERNAL: the compiler's own SYSTEM would not reach the library.
  integer, external :: system
  character(len=*), parameter :: busy_path = 'forked_children.busy'
  character(len=16) :: scenario
  integer :: k
  integer(c_int32_t) :: statuses(most_children)

  call get_command_argument(1, scenario)
  call get_command_argument(2, ending)
  held = scenario(1:4) == 'held'
  children = merge(4, most_children, held)
  ! Registers the library's fork handler, before the other thread holds a
  ! unit that the flush would wait for.
  if (scenario == 'held') call check(system('true'), 0, 'a command')
  open (main_unit, file=main_path, status='replace')
  open (busy_unit, file=busy_path, status='replace')
  if (held) then
    call check(start_thread(c_funloc(hold_busy_unit)), 0, 'thread started')
    call wait_entered()
    if (scenario == 'held_first' .and. .not. threads_counted()) then
      print '(a)', 'skipped: /proc/self/stat does not count just the two threads of the program'
      call release()
      call join_thread()
      stop 77
    end if
  else
    call check(start_thread(c_funloc(write_busy_unit)), 0, 'thread started')
  end if

  call check(run_on_new_thread(c_funloc(fork_children)), 0, 'forking thread started')
  call end_within(pids, children, 30, statuses)

  if (held) then
    call release()
  else
    call ask_stop()
  end if
  call join_thread()
  close (main_unit)
  close (busy_unit)
  do k = 1, children
    call check(statuses(k) /= -1, 'a child ended in time')
    if (ending == 'abort') then
      call check(aborted(statuses(k)), 1, 'a child ended by abort')
    else
      call check(exited(statuses(k)), 1, 'a child ended with status 0')
    end if
  end do
  call check_main_file()
  call check_busy_file()

contains

  ! Each line of the parent once; in the held scenario each child's (and
  ! grandchild's) once too.
  subroutine check_main_file()
    character(len=32) :: line, what
    integer :: unit, ios, parents(children), own(children), grand(children), number
    parents = 0
    own = 0
    grand = 0
    open (newunit=unit, file=main_path, status='old', action='read')
    do
      read (unit, '(a)', iostat=ios) line
      if (ios /= 0) exit
      read (line(index(line, ' ') + 1:), *) number
      if (line(1:7) == 'parent ') parents(number) = parents(number) + 1
      if (line(1:6) == 'child ') own(number) = own(number) + 1
      if (line(1:11) == 'grandchild ') grand(number) = grand(number) + 1
    end do
    close (unit, status='delete')
    do number = 1, children
      write (what, '(a, i0)') 'lines of child ', number
      call check(parents(number), 1, 'parent line before fork '//trim(what(15:)))
      call check(own(number), merge(1, 0, held), trim(what))
      call check(grand(number), merge(1, 0, held .and. ending == 'fork'), 'grand'//trim(what))
    end do
  end subroutine

  ! Only whole records of the busy thread, each once (a child must not
  ! write again what the thread finished before the fork); held, its one
  ! record.
  subroutine check_busy_file()
    character(len=1024) :: line
    integer :: unit, ios, records, record, previous
    records = 0
    previous = 0
    open (newunit=unit, file=busy_path, status='old', action='read')
    do
      read (unit, '(a)', iostat=ios) line
      if (ios /= 0) exit
      records = records + 1
      if (held) then
        call check(trim(line), 'half record, done', 'the held record')
      else
        read (line(8:), *, iostat=ios) record
        call check(ios == 0 .and. line == busy_record(record), 'a whole busy record')
        call check(record, previous + 1, 'the next busy record')
        previous = record
      end if
    end do
    close (unit, status='delete')
    if (held) call check(records, 1, 'records of the held unit')
  end subroutine

end program forked_children

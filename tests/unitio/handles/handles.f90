! A user's session with the unit handles and terminal queries, on units of
! the runtime connected to plain files.
program handles
  use checks
  use qelrt_api
  use, intrinsic :: iso_c_binding, only: c_intptr_t
  implicit none
  integer, external :: getfd
  integer(c_intptr_t), external :: getfilep
  logical, external :: isatty
  character(len=32), external :: ttynam
  integer(c_intptr_t) :: stream
  integer :: status

  call qelrt_connect(11, 'descriptor.txt', 'readwrite', 'descriptor', 4096, status)
  call check(status, 0, 'connect unit 11 on its descriptor')
  call qelrt_connect(12, 'stream.txt', 'write', 'stream', 4096, status)
  call check(status, 0, 'connect unit 12 on a stream')

  call check(getfd(11) > 2, 'unit 11 has a descriptor of its own')
  call check(getfd(12) > 2 .and. getfd(12) /= getfd(11), 'unit 12 has another')
  call qelrt_write(11, 'a record', status)
  call check(status, 0, 'write a record on unit 11')
  stream = getfilep(11)
  call check(stream /= -1 .and. stream /= 0, 'getfilep makes a stream for unit 11')
  call check(getfilep(11) == stream, 'and gives the same stream again')
  call check(getfd(11) > 2, 'unit 11 keeps its descriptor')
  call check(getfilep(12) /= -1, 'unit 12 has its stream already')
  call check(getfilep(12) /= stream, 'a stream of its own')

  call check(.not. isatty(11), 'a plain file is no terminal')
  call check(ttynam(11) == ' ', 'nor has it a terminal name')
  call check(.not. isatty(-1), 'a negative unit is no terminal')

  call check(getfd(13) == -1, 'getfd of a unit that is not open')
  call check(getfilep(13) == -1, 'getfilep of a unit that is not open')
  call check(.not. isatty(13), 'isatty of a unit that is not open')
  call check(ttynam(13) == ' ', 'ttynam of a unit that is not open')
  call check(getfd(-1) == -1, 'getfd of a negative unit')

end program handles

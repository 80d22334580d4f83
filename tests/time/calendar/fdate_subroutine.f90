! CALL fdate(string): a unit where fdate is a subroutine, as the other form
! of the same routine cannot be in the program's scope.
subroutine fdate_as_subroutine(text)
  implicit none
  character(len=*), intent(out) :: text
  external :: fdate
  call fdate(text)
end subroutine fdate_as_subroutine

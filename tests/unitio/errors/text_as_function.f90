! The message text of the last error in the form text = gerror().
function text_as_function() result(message)
  implicit none
  character(len=40) :: message
  character(len=40), external :: gerror
  message = gerror()
end function text_as_function

# Warnings as errors for the project's own code (never for GoogleTest's).
function(qel_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wshadow -Wundef -Werror>
    $<$<COMPILE_LANGUAGE:Fortran>:-Wall -Werror>)
endfunction()

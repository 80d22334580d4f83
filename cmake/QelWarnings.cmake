# Warnings for the project's own code (never for GoogleTest's), as errors
# only when the project is built for itself: a project that takes the tree
# in with add_subdirectory or FetchContent builds it with its own compilers,
# whose newer warnings must not stop its build.
option(QEL_WARNINGS_AS_ERRORS "Turn the compilers' warnings on the project's own code into errors"
       ${PROJECT_IS_TOP_LEVEL})

# Each Fortran compiler has warning options of its own: gfortran's -Wall
# means nothing to flang, and flang refuses -Wno-<name> for a name it does
# not know.
function(qel_warnings target)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wshadow;-Wundef>"
    "$<$<COMPILE_LANG_AND_ID:Fortran,GNU>:-Wall>")
  if(QEL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX,Fortran>:-Werror>")
  endif()
endfunction()

# qel_gfortran_warnings_off(TARGET NAME ...): -Wno-NAME for each NAME, for
# the target's Fortran sources when gfortran compiles them.
function(qel_gfortran_warnings_off target)
  list(TRANSFORM ARGN PREPEND -Wno- OUTPUT_VARIABLE options)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANG_AND_ID:Fortran,GNU>:${options}>")
endfunction()

# qel_check_after_link(TARGET [ALLOW ROUTINE...]): once TARGET is linked,
# qel-check lists its calls that reach the compiler's own runtime for a
# routine of the library, and the build fails when there are any; ALLOW
# accepts those of the routines named.
function(qel_check_after_link target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALLOW")
  set(allow "")
  if(arg_ALLOW)
    list(JOIN arg_ALLOW "," allowed)
    set(allow --allow ${allowed})
  endif()
  # Where the tool is built with the program, it is built first (in a
  # cross build, the one for the build machine).
  get_target_property(tool qel::qel-check ALIASED_TARGET)
  if(tool)
    get_target_property(built_by ${tool} QEL_BUILT_BY)
    get_target_property(imported ${tool} IMPORTED)
    if(built_by)
      add_dependencies(${target} ${built_by})
    elseif(NOT imported)
      add_dependencies(${target} ${tool})
    endif()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:qel::qel-check> ${allow} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

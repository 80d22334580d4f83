# qel_without_cxx_runtime(TARGET): the shared library needs nothing of the
# C++ runtime (libstdc++, libgcc_s) at load time. Its C++ has no exceptions
# and no RTTI, allocates through the C library, and is linked by the C
# driver, which adds libgcc_s only where a symbol of it is used (the C++
# driver adds it and libstdc++ always). Tests check what the result NEEDs.
function(qel_without_cxx_runtime target)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>")
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
endfunction()

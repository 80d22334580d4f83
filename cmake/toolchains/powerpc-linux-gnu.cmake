# 32-bit big-endian PowerPC Linux, built with Debian's cross compilers and
# run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(QEL_CROSS_PREFIX powerpc-linux-gnu)
set(CMAKE_C_COMPILER ${QEL_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${QEL_CROSS_PREFIX}-g++)
set(CMAKE_Fortran_COMPILER ${QEL_CROSS_PREFIX}-gfortran)

set(QEL_CROSS_ROOT /usr/${QEL_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH ${QEL_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs, and GoogleTest's discovery of their tests, run through the
# emulator with the target's C library.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${QEL_CROSS_ROOT})

# Cross build of the shipped start.exe for 32-bit Windows XP SP3 and later: as the tests'
# build, but with the win32 thread model. The posix model's runtime (winpthreads) imports
# functions that Windows XP lacks, and XP's loader refuses such a file.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
unset(TOLVA_SHIPPED_TOOLCHAIN)

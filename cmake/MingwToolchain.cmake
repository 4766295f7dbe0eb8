# What both MinGW-w64 toolchain files share; each sets BATHYRA_MINGW_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR first. The -posix compilers are required: the
# win32-thread variants have no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${BATHYRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BATHYRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BATHYRA_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BATHYRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static runtime: the executables need no MinGW DLLs beside them. No link
# time in the PE header, so that the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Cross-compiles the 32-bit Windows build, the one we ship, with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BATHYRA_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
# SSE arithmetic: doubles round as in the native build, not with x87 extended precision.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

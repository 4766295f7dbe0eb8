# Cross-compiles the 64-bit Windows build with MinGW-w64: the proof on
# machines whose kernel cannot execute 32-bit programs (only wine64 runs
# there), and ready for a 64-bit host library.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BATHYRA_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)

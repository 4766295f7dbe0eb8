# The portable sources of a folder plus those of its one platform layer:
# win32/ for the Windows build, native/ for the Linux one.
function(bathyra_sources out dir)
  file(GLOB core CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    file(GLOB platform CONFIGURE_DEPENDS ${dir}/win32/*.cpp)
  else()
    file(GLOB platform CONFIGURE_DEPENDS ${dir}/native/*.cpp)
  endif()
  set(${out} ${core} ${platform} PARENT_SCOPE)
endfunction()

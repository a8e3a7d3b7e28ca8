# The full-wave method reads the far-field program's output with HDF5's C
# library.  flaresim does not link it: the full-wave method loads it at run
# time (dlopen, by its SONAME), so that the other methods start without it
# and the libraries it brings (curl, crypto and some thirty more).  Its
# header gives the types at build time.  Without it flaresim still builds
# and its fdtd method reports that it is not available.
# FindHDF5 checks its C compiler wrapper with the C language.
enable_language(C)
find_package(HDF5 COMPONENTS C)
set(FLARESIM_HDF5_SONAME "")
if(HDF5_FOUND)
  foreach(library IN LISTS HDF5_C_LIBRARIES)
    get_filename_component(file "${library}" NAME)
    if(file MATCHES "^libhdf5[._]" AND FLARESIM_HDF5_SONAME STREQUAL "")
      file(REAL_PATH "${library}" real)
      set(FLARESIM_HDF5_SONAME "${real}")
      if(CMAKE_OBJDUMP)
        execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump ERROR_QUIET)
        if(dump MATCHES "SONAME +([^\n ]+)")
          set(FLARESIM_HDF5_SONAME "${CMAKE_MATCH_1}")
        endif()
      endif()
    endif()
  endforeach()
endif()
if(NOT FLARESIM_HDF5_SONAME STREQUAL "")
  message(STATUS "flaresim's fdtd method loads ${FLARESIM_HDF5_SONAME} at run time")
  target_include_directories(flaresim_lib PRIVATE ${HDF5_INCLUDE_DIRS})
  target_link_libraries(flaresim_lib PUBLIC ${CMAKE_DL_LIBS})
  target_compile_definitions(flaresim_lib PRIVATE FLARESIM_HDF5=1
                                                  FLARESIM_HDF5_LIBRARY="${FLARESIM_HDF5_SONAME}")
  # Where flaresim is static like the tools, the C library's dlopen works in
  # a static program when the shared libraries at run time are of the glibc
  # version it was linked with (the same machine, or the Debian package's
  # dependency); the linker says so on every link, and its other warnings
  # (an unresolved symbol of a static archive) must stay seen.
else()
  message(STATUS "HDF5 C library not found: flaresim builds without its fdtd method")
endif()

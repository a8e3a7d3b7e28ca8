# The full-wave method reads the far-field program's output with HDF5's C
# library.  Without it flaresim still builds and its fdtd method reports
# that it is not available.
# FindHDF5 checks its C compiler wrapper with the C language.
enable_language(C)
find_package(HDF5 COMPONENTS C)
if(HDF5_FOUND)
  target_include_directories(flaresim_lib PRIVATE ${HDF5_INCLUDE_DIRS})
  target_link_libraries(flaresim_lib PUBLIC ${HDF5_C_LIBRARIES})
  target_compile_definitions(flaresim_lib PRIVATE FLARESIM_HDF5=1 ${HDF5_DEFINITIONS})
else()
  message(STATUS "HDF5 C library not found: flaresim builds without its fdtd method")
endif()
if(HDF5_FOUND AND TARGET flaresim)
  # The HDF5 library comes as a shared object only: flaresim links its
  # runtime the ordinary way (its start-up is nothing beside a full-wave
  # run).
  set_property(TARGET flaresim PROPERTY LINK_OPTIONS "")
endif()

# norvash_shared_object_name(OUT NAME LIBRARY_DIRS)
# The name the dynamic loader knows the library NAME by (its SONAME, "libcurl.so.4"), for a
# library the client opens at run time instead of linking: the name of the file that the
# library's development link ("libcurl.so") points at, cut after its major version.
function(norvash_shared_object_name out name)
  find_library(_norvash_lib_${name} NAMES ${name} HINTS ${ARGN} NO_CACHE)
  if(NOT _norvash_lib_${name})
    message(FATAL_ERROR "lib${name} not found (run scripts/install-deps)")
  endif()
  file(REAL_PATH "${_norvash_lib_${name}}" real)
  get_filename_component(file "${real}" NAME)
  if(NOT file MATCHES "^(lib.+\\.so\\.[0-9]+)")
    message(FATAL_ERROR "cannot tell the shared object name of ${real}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Small helpers so that each folder's CMakeLists.txt stays a few lines.

# norvash_sources(OUT dir...)
# Every .cpp directly inside the given folders (relative to the caller), into OUT.
function(norvash_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# norvash_library(NAME DIRS dir... [DEPS target...] [PRIVATE_DEPS target...])
# A static library of every .cpp directly inside the given folders (relative to the caller).
# DEPS are what its headers need, and reach whatever links it; PRIVATE_DEPS only its sources
# (a platform library such as SDL, curl or a codec whose headers its own headers keep out), so
# that a folder above it cannot include them.
function(norvash_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  norvash_sources(sources ${ARG_DIRS})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# norvash_tests(NAME DIRS dir... [DEPS target...])
# One GoogleTest executable of every .cpp in the given folders, registered with CTest.
function(norvash_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  norvash_sources(sources ${ARG_DIRS})
  add_executable(${name} ${sources} "${PROJECT_SOURCE_DIR}/cmake/TestEnvironment.cpp")
  target_compile_definitions(${name} PRIVATE
    NORVASH_TEST_RESOURCES="${NORVASH_RESOURCES_OUT}"
    NORVASH_TEST_SOURCE="${PROJECT_SOURCE_DIR}"
    NORVASH_TEST_BUILD="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} norvash_testsupport GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# norvash_bench(NAME SOURCES file... [DEPS target...])
function(norvash_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT NORVASH_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# Adds each listed subfolder that exists and has a CMakeLists.txt, so that a layer can be
# added without touching the folders above it.
macro(norvash_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

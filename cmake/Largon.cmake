# Helpers that let each subsystem folder grow without editing CMake files:
# sources are collected by glob (CONFIGURE_DEPENDS re-runs the glob on build).

# largon_core_library(<subsystem> DEPENDS <other core libs>... LIBS <external libs>...)
# Builds src/<subsystem>/*.cpp (not windows/) into largon_<subsystem>, linked
# to QtCore, the core libraries it depends on and the external libraries it
# uses itself — nothing more.
function(largon_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT _src)
    message(FATAL_ERROR "src/${name} holds no code: leave it out of the build until it does")
  endif()
  add_library(largon_${name} STATIC ${_src})
  target_include_directories(largon_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(largon_${name} PUBLIC ${ARG_DEPENDS} Qt6::Core ${ARG_LIBS})
endfunction()

# largon_test(<binary> <glob patterns>... LIBS <libs>...)
# One test binary per subsystem keeps links few; each gtest case is registered with CTest.
function(largon_test name)
  cmake_parse_arguments(ARG "GUI" "" "PATTERNS;LIBS" ${ARGN})
  set(_src)
  foreach(p ${ARG_PATTERNS})
    file(GLOB _g CONFIGURE_DEPENDS ${p})
    list(APPEND _src ${_g})
  endforeach()
  if(NOT _src)
    return()
  endif()
  if(ARG_GUI)
    list(APPEND _src ${PROJECT_SOURCE_DIR}/tests/support/main_gui.cpp)
  else()
    list(APPEND _src ${PROJECT_SOURCE_DIR}/tests/support/main_core.cpp)
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "LARGON_BUILD_DIR=${PROJECT_BINARY_DIR}")
  # The windows' test main picks the offscreen platform itself.
endfunction()

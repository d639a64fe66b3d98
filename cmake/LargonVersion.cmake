# Writes the header the about box reads: the project's version and the source
# revision of the build (git's short commit, with "+" when the work tree has
# changes; empty when the sources are not a git checkout). The file is only
# touched when its text changes, so a build at the same revision rebuilds
# nothing. Run at every build: cmake -DSOURCE_DIR= -DVERSION= -DOUTPUT= -P <this>
set(REVISION "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} describe --always --dirty=+ --abbrev=10
                  OUTPUT_VARIABLE REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    set(REVISION "")
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT [[
#pragma once
// Generated at build time; do not edit.
#define LARGON_VERSION "@VERSION@"
#define LARGON_REVISION "@REVISION@"

]] @ONLY)

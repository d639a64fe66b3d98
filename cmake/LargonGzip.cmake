# Writes a file gzipped as Debian wants it (best compression, no name or time
# stamp in the header): SOURCE into OUTPUT, or with PROGRAM set, that
# program's manual page made from its --help by help2man (SUMMARY is the NAME
# line of the page, VERSION its version).
#   cmake -DSOURCE=… -DOUTPUT=… -P LargonManPage.cmake
#   cmake -DPROGRAM=… -DSUMMARY=… -DVERSION=… -DOUTPUT=….1.gz -P LargonManPage.cmake
find_program(GZIP_PROGRAM gzip REQUIRED)
if(PROGRAM)
  find_program(HELP2MAN_PROGRAM help2man REQUIRED)
  string(REGEX REPLACE "\\.gz$" "" SOURCE "${OUTPUT}")
  # --help needs no display; a sanitizer build must not report leaks at exit.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN_PROGRAM} --no-info "--name=${SUMMARY}" "--version-string=${VERSION}"
            "--output=${SOURCE}" "${PROGRAM}"
    RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "help2man ${PROGRAM} failed: ${_err}")
  endif()
endif()
execute_process(COMMAND ${GZIP_PROGRAM} -9n -c "${SOURCE}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${SOURCE} failed")
endif()

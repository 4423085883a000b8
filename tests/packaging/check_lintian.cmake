# lintian, Debian's package checker, finds no error in the package cpack makes
# of the build tree BUILD_DIR; its warnings are shown.  Without lintian the
# check is skipped, unless REQUIRED is set (CI sets it).
cmake_minimum_required(VERSION 3.20)
if(NOT LINTIAN)
  if(REQUIRED)
    message(FATAL_ERROR "lintian is not installed, and KALDO_REQUIRE_LINTIAN is on (./install-deps --test installs it)")
  endif()
  message("lintian is not installed: the package is not checked (./install-deps --test installs it)")
  return()
endif()
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CPACK} -G DEB -B ${OUT_DIR} WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB deb ${OUT_DIR}/*.deb)
list(LENGTH deb made)
if(NOT status EQUAL 0 OR NOT made EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB failed (status ${status}, ${made} packages):\n${out}${err}")
endif()
execute_process(COMMAND ${LINTIAN} --info --no-tag-display-limit ${deb}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE err)
# Its own trouble (status 2 and above) is not a verdict on the package.
if(status GREATER 1)
  message(FATAL_ERROR "lintian failed (status ${status}):\n${report}${err}")
endif()
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" tags "${report}")
string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${report}")
if(errors OR NOT status EQUAL 0)
  message(FATAL_ERROR "lintian finds errors in ${deb} (status ${status}):\n${report}")
endif()
string(REPLACE ";" "" tags "${tags}")
message("lintian: no errors in ${deb}${tags}")
file(REMOVE_RECURSE ${OUT_DIR})

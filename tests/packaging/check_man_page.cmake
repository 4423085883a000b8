# Renders the man page PAGE with groff, every warning on; any diagnostic fails.
cmake_minimum_required(VERSION 3.20)
if(NOT GROFF)
  message("groff is not installed: the page is not checked")
  return()
endif()
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL "")
  message(FATAL_ERROR "groff -man -Tutf8 -ww -z ${PAGE} (status ${status}):\n${out}${err}")
endif()

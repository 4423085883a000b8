# cmake --install of the build tree BUILD_DIR into PREFIX puts the programs,
# the man pages and the documentation where they belong, and nothing else;
# the installed programs run.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (status ${status}):\n${out}${err}")
endif()

kaldo_installed_files(${SOURCE_DIR} expected)
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " e "${expected}")
  string(REPLACE ";" "\n  " i "${installed}")
  message(FATAL_ERROR "installed files differ.\nexpected:\n  ${e}\ninstalled:\n  ${i}")
endif()

kaldo_check_documentation(${SOURCE_DIR} ${PREFIX}/share/doc/kaldo ${VERSION})
kaldo_gunzip(${PREFIX}/share/man/man1/kaldo.1.gz page)
if(NOT page MATCHES "\\.TH KALDO 1 [^\n]*${VERSION}")
  message(FATAL_ERROR "the installed kaldo(1) does not carry version ${VERSION}")
endif()

# Each page of the manual a man page names is installed: README.md in the
# documentation directory, the others there or in its docs/.
foreach(page kaldo kaldo-view)
  kaldo_gunzip(${PREFIX}/share/man/man1/${page}.1.gz text)
  string(REPLACE "\\%" "" text "${text}")
  string(REPLACE "\\-" "-" text "${text}")
  string(REGEX MATCHALL "[A-Za-z/_-]+\\.md" named "${text}")
  if(NOT named)
    message(FATAL_ERROR "${page}(1) names no page of the manual")
  endif()
  foreach(name ${named})
    if(NOT EXISTS ${PREFIX}/share/doc/kaldo/${name} AND NOT EXISTS ${PREFIX}/share/doc/kaldo/docs/${name})
      message(FATAL_ERROR "${page}(1) names ${name}, which is not installed in share/doc/kaldo")
    endif()
  endforeach()
endforeach()

foreach(program kaldo kaldo-view)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "installed ${program} --version gave status ${status} and '${out}'")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})

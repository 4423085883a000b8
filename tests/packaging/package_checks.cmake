# What the install and package checks share.

# The files an install of the source tree SOURCE_DIR holds, relative to its
# prefix: the two programs, their gzipped man pages, lintian's overrides, and
# under share/doc/kaldo the README, docs/ and view/examples/ as they lie in the
# source, the copyright and the changelog.
function(kaldo_installed_files SOURCE_DIR out)
  set(files bin/kaldo bin/kaldo-view share/man/man1/kaldo.1.gz share/man/man1/kaldo-view.1.gz
            share/lintian/overrides/kaldo
            share/doc/kaldo/README.md share/doc/kaldo/copyright share/doc/kaldo/changelog.gz)
  file(GLOB_RECURSE docs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/* ${SOURCE_DIR}/view/examples/*)
  foreach(doc ${docs})
    list(APPEND files share/doc/kaldo/${doc})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The text of the gzipped file GZ, or a fatal error naming it.
function(kaldo_gunzip GZ out)
  execute_process(COMMAND gzip -dc ${GZ} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZ} is not a gzip file: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails unless the documentation directory DOC holds the source's README and
# copyright, a changelog whose newest entry is VERSION, and a copyright that
# names the licence of the source's LICENSE.
function(kaldo_check_documentation SOURCE_DIR DOC VERSION)
  foreach(name README.md copyright)
    set(source ${SOURCE_DIR}/${name})
    if(name STREQUAL copyright)
      set(source ${SOURCE_DIR}/cmake/debian/copyright)
    endif()
    file(SHA256 ${source} want)
    file(SHA256 ${DOC}/${name} got)
    if(NOT want STREQUAL got)
      message(FATAL_ERROR "the installed ${name} is not the source's")
    endif()
  endforeach()
  kaldo_gunzip(${DOC}/changelog.gz changelog)
  if(NOT changelog MATCHES "^kaldo \\(${VERSION}\\) ")
    message(FATAL_ERROR "the changelog's newest entry is not version ${VERSION}:\n${changelog}")
  endif()
  file(READ ${SOURCE_DIR}/LICENSE licence LIMIT 200)
  file(READ ${DOC}/copyright copyright)
  if(NOT licence MATCHES "Apache License[ \n]+Version 2\\.0" OR NOT copyright MATCHES "\nFiles: \\*\n[^\n]*\nLicense: Apache-2\\.0\n")
    message(FATAL_ERROR "LICENSE and the package's copyright do not name the same licence")
  endif()
endfunction()

# Runs cpack -G DEB on the build tree BUILD_DIR into OUT_DIR (made anew) and
# sets out to the packages it made, or fails with cpack's output.
function(kaldo_make_deb CPACK BUILD_DIR OUT_DIR out)
  file(REMOVE_RECURSE ${OUT_DIR})
  execute_process(COMMAND ${CPACK} -G DEB -B ${OUT_DIR} WORKING_DIRECTORY ${BUILD_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE made ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack -G DEB failed (status ${status}):\n${made}${err}")
  endif()
  file(GLOB debs ${OUT_DIR}/*.deb)
  set(${out} ${debs} PARENT_SCOPE)
endfunction()

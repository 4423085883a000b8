# Included at the end of the top CMakeLists.txt, once every target exists.

# ---- the version, from project(): one header for kaldo and kaldo-view
configure_file(${CMAKE_SOURCE_DIR}/cmake/kaldo_version.hpp.in ${CMAKE_BINARY_DIR}/generated/kaldo_version.hpp @ONLY)
target_include_directories(kaldo_core PUBLIC ${CMAKE_BINARY_DIR}/generated)

# ---- the man pages, with the version filled in
set(KALDO_MAN_PAGES "")
foreach(page kaldo.1 kaldo-view.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND KALDO_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page})
endforeach()

# ---- install: cmake --install build [--prefix DIR]
include(GNUInstallDirs)
install(TARGETS kaldo kaldo-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KALDO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README, with the pictures it shows.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB KALDO_README_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/view/examples/*.svg)
install(FILES ${KALDO_README_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/view/examples)

# ---- the Debian package: cpack -G DEB in the build directory
set(KALDO_PACKAGE_CONTACT "kaldo developers <kaldo@example.org>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaldo)
set(CPACK_PACKAGE_CONTACT "${KALDO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build, edit and export element files of phased and conformal antenna arrays")
set(CPACK_PACKAGE_DESCRIPTION "kaldo builds, edits and exports the definition of a phased or conformal \
antenna array, kept in a binary element file, in a dialogue at the console. \
kaldo-view exports, draws and computes the patterns of element files.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(KALDO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KALDO_DPKG_SHLIBDEPS)
  # The shared libraries the programs link (libedit among them) become Depends.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(LIBEDIT_INCLUDE_DIR AND LIBEDIT_LIBRARY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libedit2, libsimdjson14, libstdc++6, libc6")
endif()
include(CPack)

# ---- tests of the man pages, the install and the package
find_program(KALDO_GROFF groff)
foreach(page ${KALDO_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  add_test(NAME ManPage.${name}
           COMMAND ${CMAKE_COMMAND} -DGROFF=${KALDO_GROFF} -DPAGE=${page}
                   -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_man_page.cmake)
  set_tests_properties(ManPage.${name} PROPERTIES SKIP_REGULAR_EXPRESSION "groff is not installed")
endforeach()
add_test(NAME ManPage.kaldo-view.1.NamesEveryOption
         COMMAND ${CMAKE_COMMAND} -DVIEW=$<TARGET_FILE:kaldo-view> -DPAGE=${CMAKE_BINARY_DIR}/man/kaldo-view.1
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_view_options.cmake)

add_test(NAME Install.IntoATemporaryPrefix
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DPREFIX=${CMAKE_BINARY_DIR}/test-install -DVERSION=${PROJECT_VERSION}
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_install.cmake)
find_program(KALDO_DPKG_DEB dpkg-deb)
find_program(KALDO_DPKG dpkg)
add_test(NAME Install.DebianPackage
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DOUT_DIR=${CMAKE_BINARY_DIR}/test-package -DVERSION=${PROJECT_VERSION}
                 -DCPACK=${CMAKE_CPACK_COMMAND} -DDPKG_DEB=${KALDO_DPKG_DEB} -DDPKG=${KALDO_DPKG}
                 -DWITH_LIBEDIT=$<AND:$<BOOL:${LIBEDIT_INCLUDE_DIR}>,$<BOOL:${LIBEDIT_LIBRARY}>>
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_deb.cmake)
set_tests_properties(Install.DebianPackage PROPERTIES SKIP_REGULAR_EXPRESSION "dpkg-deb is not installed")
# Both run the install scripts of this build tree.
set_tests_properties(Install.IntoATemporaryPrefix Install.DebianPackage PROPERTIES RESOURCE_LOCK kaldo-install)
add_test(NAME Install.CiRunsTheReadmeTestCommandWithWarningsAsErrors
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_ci.cmake)
add_test(NAME ManPage.kaldo.1.NamesEveryListedCommand
         COMMAND ${CMAKE_COMMAND} -DKALDO=$<TARGET_FILE:kaldo> -DPAGE=${CMAKE_BINARY_DIR}/man/kaldo.1
                 -DWORK_DIR=${CMAKE_BINARY_DIR}/test-command-lists
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_kaldo_commands.cmake)

# Included at the end of the top CMakeLists.txt, once every target exists.

# ---- the version, from project(): one header for kaldo and kaldo-view
configure_file(${CMAKE_SOURCE_DIR}/cmake/kaldo_version.hpp.in ${CMAKE_BINARY_DIR}/generated/kaldo_version.hpp @ONLY)
target_include_directories(kaldo_core PUBLIC ${CMAKE_BINARY_DIR}/generated)

# ---- the man pages, with the version filled in (the tests read these)
set(KALDO_MAN_PAGES "")
foreach(page kaldo.1 kaldo-view.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND KALDO_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page})
endforeach()

# ---- the changelog: the newest entry carries the version of project() and the
# package's maintainer.  For a new version, give that entry its number and
# write the new entry above it.
set(KALDO_PACKAGE_CONTACT "kaldo developers <kaldo@example.org>" CACHE STRING "Maintainer of the Debian package")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)

# gzip -9n (no name, no time stamp) beside the file, as Debian installs man
# pages and changelogs.
find_program(KALDO_GZIP gzip REQUIRED)
foreach(file ${KALDO_MAN_PAGES} ${CMAKE_BINARY_DIR}/debian/changelog)
  execute_process(COMMAND ${KALDO_GZIP} -9nkf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9nkf ${file} failed")
  endif()
endforeach()

# ---- install: cmake --install build [--prefix DIR]
include(GNUInstallDirs)
install(TARGETS kaldo kaldo-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
list(TRANSFORM KALDO_MAN_PAGES APPEND .gz OUTPUT_VARIABLE KALDO_INSTALLED_MAN_PAGES)
install(FILES ${KALDO_INSTALLED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documentation keeps the source's layout, so that the links of the README
# and of docs/ to the examples (view/examples/) hold where they are installed.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/view/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}/view)
# The licence and the release history, in the form Debian keeps them.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is to accept as intended.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kaldo)

# ---- the Debian package: cpack -G DEB in the build directory
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaldo)
set(CPACK_PACKAGE_CONTACT "${KALDO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build, edit and export element files of phased and conformal antenna arrays")
# The extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "kaldo builds, edits and exports the definition of a phased or conformal
antenna array in a dialogue at the console: the list of its radiating
elements, each with a position, a complex excitation and an orientation,
kept in a binary element file. Generators lay out rings, grids, caps, cones
and spheres; the outputs are the element file, a listing, a BSC command deck
and HP-GL plots. A session can be replayed exactly from a command file.

kaldo-view imports, exports, steers and draws element files and computes the
patterns they radiate.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(KALDO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KALDO_DPKG_SHLIBDEPS)
  # The shared libraries the programs link (libedit among them) become Depends.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(LIBEDIT_INCLUDE_DIR AND LIBEDIT_LIBRARY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libedit2, libpng16-16, libsimdjson14, libstdc++6, libc6")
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
option(KALDO_REQUIRE_LINTIAN "Fail the lintian check, rather than skip it, where lintian is missing (CI)" OFF)
find_program(KALDO_LINTIAN lintian)
add_test(NAME Install.DebianPackagePassesLintian
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DOUT_DIR=${CMAKE_BINARY_DIR}/test-lintian
                 -DCPACK=${CMAKE_CPACK_COMMAND} -DLINTIAN=${KALDO_LINTIAN} -DREQUIRED=${KALDO_REQUIRE_LINTIAN}
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_lintian.cmake)
set_tests_properties(Install.DebianPackagePassesLintian PROPERTIES SKIP_REGULAR_EXPRESSION "lintian is not installed: ")
# They run the install scripts of this build tree.
set_tests_properties(Install.IntoATemporaryPrefix Install.DebianPackage Install.DebianPackagePassesLintian
                     PROPERTIES RESOURCE_LOCK kaldo-install)
add_test(NAME Install.CiRunsTheReadmeTestCommandWithWarningsAsErrors
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_ci.cmake)
add_test(NAME ManPage.kaldo.1.NamesEveryListedCommand
         COMMAND ${CMAKE_COMMAND} -DKALDO=$<TARGET_FILE:kaldo> -DPAGE=${CMAKE_BINARY_DIR}/man/kaldo.1
                 -DWORK_DIR=${CMAKE_BINARY_DIR}/test-command-lists
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_kaldo_commands.cmake)
add_test(NAME Install.InstallDepsFormsAndDryRun
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/test-install-deps
                 -P ${CMAKE_SOURCE_DIR}/tests/packaging/check_install_deps.cmake)

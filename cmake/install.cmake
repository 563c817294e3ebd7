# Installation and the Debian package: the program, its manual pages (English in man1, which
# `man pricetrack` shows under any locale that is not Russian; Russian in ru/man1), the help file
# and the sample price lists. The version everywhere is the one of project().
#
# Windows gets its release zip from windows.cmake instead.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

# The pages are laid out in the build folder as in the installed tree, so that
# `man -l build/<dir>/man/man1/pricetrack.1` shows what users get.
configure_file(${CMAKE_SOURCE_DIR}/pricetrack.en.1.in ${CMAKE_BINARY_DIR}/man/man1/pricetrack.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/pricetrack.1.in ${CMAKE_BINARY_DIR}/man/ru/man1/pricetrack.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)

# Debian keeps manual pages and change logs compressed with gzip -9, with no name or time stamp
# in the header (-n), so that the same text gives the same bytes.
find_program(PRICETRACK_GZIP gzip)
set(compressed_docs)
foreach(doc IN ITEMS man/man1/pricetrack.1 man/ru/man1/pricetrack.1 changelog)
  if(PRICETRACK_GZIP)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${doc}.gz
      COMMAND ${PRICETRACK_GZIP} -9nkf ${CMAKE_BINARY_DIR}/${doc}
      DEPENDS ${CMAKE_BINARY_DIR}/${doc}
      COMMENT "Compressing ${doc}")
    list(APPEND compressed_docs ${CMAKE_BINARY_DIR}/${doc}.gz)
    set(${doc}_installed ${CMAKE_BINARY_DIR}/${doc}.gz)
  else()
    set(${doc}_installed ${CMAKE_BINARY_DIR}/${doc})
  endif()
endforeach()
if(compressed_docs)
  add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
endif()

install(TARGETS pricetrack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man/man1/pricetrack.1_installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${man/ru/man1/pricetrack.1_installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
install(FILES ${CMAKE_SOURCE_DIR}/help.txt ${CMAKE_SOURCE_DIR}/packaging/copyright
  ${changelog_installed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The installed tree, tried in a scratch prefix: the program from bin/ on a sample price list
# with the help file that was installed beside it.
if(PRICETRACK_BUILD_TESTS)
  add_test(NAME install_tree
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DPREFIX=${CMAKE_BINARY_DIR}/install-test
      -DMANDIR=${CMAKE_INSTALL_MANDIR}
      -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
      -DBINDIR=${CMAKE_INSTALL_BINDIR}
      -P ${CMAKE_SOURCE_DIR}/cmake/install_test.cmake)
endif()

# cpack -G DEB in this build folder gives pricetrack_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pricetrack)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pricetrack maintainers")
set(CPACK_PACKAGE_CONTACT "pricetrack maintainers <maintainers@users.noreply.c-seed-555b603c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "follow supplier price lists over time")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"pricetrack reads the price lists that a supplier sends week after week, as
delimited text exported from a spreadsheet, and counts the quantities on
stock in each category and subcategory of each list. It then averages
those counts over several lists and combines the averages into one table,
one column per period.

Each of the three steps is one command that writes a numbered file in the
working directory for the next step. Messages are in Russian: CP866 bytes in
a file or a pipe, and on a terminal in the character set its locale names
(UTF-8, KOI8-R, CP1251, ISO-8859-5; PRICETRACK_CHARSET chooses another);
the contents of files are never converted.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# Installing the program and packing it for others. `cmake --install` lays out what a user
# gets: on Linux the program in bin/, its desktop entry and manual page, and the README,
# licence and notice in share/doc/zorvane-lumetra/; on Windows the .exe beside those three
# files, since a Windows program is unpacked into a folder of its own and run from there.
# CPack packs that layout: a Debian package on Linux (`cpack -G DEB`), a .zip on Windows
# (`cpack -G ZIP`). The tests, benchmarks and libraries install nothing.

include(GNUInstallDirs)

set(ZV_PACKAGE_NAME zorvane-lumetra)
set(ZV_PACKAGE_VERSION 0.1.0)

if(WIN32)
  set(zv_doc_dir .)
else()
  # Debian's tools look for the copyright file under the package's name, so the folder is
  # named after the program rather than after the project.
  set(zv_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZV_PACKAGE_NAME})
endif()
install(FILES README.md LICENSE NOTICE DESTINATION ${zv_doc_dir})

if(NOT WIN32)
  install(FILES packaging/zorvane-lumetra.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

  # Debian's policy wants manual pages and changelogs compressed, with no time stamp in
  # the archive so that two builds give the same bytes.
  set(zv_compressed)
  foreach(source packaging/zorvane-lumetra.6 packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${copy}
      COMMAND gzip -9nf ${copy}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND zv_compressed ${copy}.gz)
  endforeach()
  # Built with the program, so that installing after building only the program works.
  add_custom_target(zorvane-lumetra-docs DEPENDS ${zv_compressed})
  add_dependencies(zorvane-lumetra zorvane-lumetra-docs)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/zorvane-lumetra.6.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz packaging/copyright
          DESTINATION ${zv_doc_dir})
endif()

set(CPACK_PACKAGE_NAME ${ZV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ZV_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zorvane developers")
set(CPACK_PACKAGE_CONTACT "The Zorvane developers <developers@zorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chain of six white circles swaying on black")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvane Lumetra opens a 640 x 480 window and animates in it a chain of six\n"
    "white circles swaying on black, one frame for each refresh of the display,\n"
    "until the window is closed. It takes no arguments and writes no files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(zv_windows win32)
  else()
    set(zv_windows win64)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${ZV_PACKAGE_NAME}-${ZV_PACKAGE_VERSION}-${zv_windows})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries come from what the program links, found by dpkg-shlibdeps; the fonts are
  # opened by name while GDI draws text, so no tool can find them and they are named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
endif()

include(CPack)

if(ZV_BUILD_TESTS AND NOT WIN32)
  add_test(NAME Install.LaysOutProgramDesktopEntryAndDocs
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check-install.sh ${CMAKE_COMMAND}
            ${CMAKE_BINARY_DIR})
  set_tests_properties(Install.LaysOutProgramDesktopEntryAndDocs PROPERTIES TIMEOUT 60)
endif()

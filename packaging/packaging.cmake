# Installation and the Debian package.
#
# The program folder is installed whole under lib/carnea: the executable finds
# its tutorial beside itself (QCoreApplication::applicationDirPath resolves the
# links in bin/ to the real file), and the settings file falls back to the
# per-user configuration folder because that folder takes no files.
#
#   cmake -DCMAKE_BUILD_TYPE=Release -DCARNEA_TESTS=OFF -DCARNEA_PACKAGING=ON …
#   cmake --build … && cpack --config …/CPackConfig.cmake   (scripts/package does both)

option(CARNEA_PACKAGING "Render the desktop icons and set up the Debian package" OFF)

set(CARNEA_PROGRAM_DIR lib/carnea)
# The date of the release named by CARNEA_DISPLAY_VERSION, for the AppStream data.
set(CARNEA_RELEASE_DATE "2026-12-13")

install(TARGETS carnea carnea-export carnea-count RUNTIME DESTINATION ${CARNEA_PROGRAM_DIR})
# Marks the folder as the system's: settings and tutorial edits go to the
# user's folders even when the administrator runs the program.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/carnea-installed "")
install(FILES ${CMAKE_BINARY_DIR}/packaging/carnea-installed DESTINATION ${CARNEA_PROGRAM_DIR})

# The generated tutorial document. A build tree's program opens it in place, so
# a lock or backup file of such a run may lie there; neither belongs to it.
get_target_property(_carnea_tutorial_dir carnea_tutorial_document CARNEA_TUTORIAL_DIR)
install(DIRECTORY ${_carnea_tutorial_dir}/ DESTINATION ${CARNEA_PROGRAM_DIR}/tutorial
        PATTERN "CNE_Lock_File.LCK" EXCLUDE
        PATTERN "CNE_BackUp_File.BUP" EXCLUDE
        PATTERN "cne.ini" EXCLUDE)

if(NOT CARNEA_PACKAGING)
  return()
endif()

# carnea and carnea-export on the PATH: relative links into the program folder,
# made for the package only (a symbolic link may need rights on Windows).
set(_carnea_links ${CMAKE_BINARY_DIR}/packaging/bin)
file(MAKE_DIRECTORY ${_carnea_links})
foreach(_program carnea carnea-export carnea-count)
  file(CREATE_LINK ../${CARNEA_PROGRAM_DIR}/${_program} ${_carnea_links}/${_program} SYMBOLIC)
  install(FILES ${_carnea_links}/${_program} DESTINATION bin)
endforeach()

# Desktop integration: the menu entry, the outline file's type, the icon in the
# hicolor theme (the SVG plus PNG files drawn from it by Qt's renderer at build
# time) and AppStream.
add_executable(render_icon ${CMAKE_CURRENT_LIST_DIR}/render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Gui Qt6::Svg)
carnea_warnings(render_icon)

set(CARNEA_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/icons/carnea.svg)
set(CARNEA_ICON_SIZES 16 32 48 64 128 256)
set(_carnea_icon_dir ${CMAKE_BINARY_DIR}/packaging/icons)
set(_carnea_icon_pngs)
foreach(_size ${CARNEA_ICON_SIZES})
  list(APPEND _carnea_icon_pngs ${_carnea_icon_dir}/${_size}.png)
endforeach()
add_custom_command(
  OUTPUT ${_carnea_icon_pngs}
  COMMAND render_icon ${CARNEA_ICON_SVG} ${_carnea_icon_dir} ${CARNEA_ICON_SIZES}
  DEPENDS render_icon ${CARNEA_ICON_SVG}
  COMMENT "Drawing the desktop icons"
  VERBATIM)
add_custom_target(carnea_desktop_icons ALL DEPENDS ${_carnea_icon_pngs})

foreach(_size ${CARNEA_ICON_SIZES})
  install(FILES ${_carnea_icon_dir}/${_size}.png DESTINATION share/icons/hicolor/${_size}x${_size}/apps
          RENAME carnea.png)
endforeach()
install(FILES ${CARNEA_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/carnea.desktop DESTINATION share/applications)
# The outline file's type, which the menu entry takes (Exec=carnea %f), so
# that the file manager opens a *.cne in カルネア. Debian's shared-mime-info and
# desktop-file-utils rebuild their caches through dpkg triggers on these
# folders: the package needs no maintainer scripts for them.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/carnea-mime.xml DESTINATION share/mime/packages RENAME carnea.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.carnea.Carnea.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/org.carnea.Carnea.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.carnea.Carnea.metainfo.xml DESTINATION share/metainfo)

# The Debian package: carnea_${CARNEA_DISPLAY_VERSION}_amd64.deb (carnea_2.0.4_amd64.deb).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME carnea)
set(CPACK_PACKAGE_VERSION ${CARNEA_DISPLAY_VERSION})
set(CPACK_PACKAGE_VENDOR "カルネア開発チーム")
set(CPACK_PACKAGE_CONTACT "Carnea developers <carnea@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writing tool for long structured documents (Japanese)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line; this is the text below it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Carnea (カルネア) is a desktop writing tool for theses, papers and novels.\n"
       "A document is an outline of headings; each heading keeps its own text,\n"
       "written one section at a time beside the outline window. Documents are\n"
       "folders of code page 932 (Shift_JIS) files that move between Windows and\n"
       "Linux unchanged. The user interface is in Japanese.")
# dpkg-shlibdeps finds the libraries the executables link (the Qt 6 Core, Gui,
# Widgets and Svg libraries, with their versions); these are what the program
# loads or needs at run time besides: Qt's Japanese button texts, a
# Japanese font for the editor and a 明朝 face for the 縦書き sheets (the
# preview and the PDF draw in IPAMincho, IPAexMincho or Noto Serif CJK JP). On Debian 12 the X11 platform plugin ships in libqt6gui6 and
# the SVG icon engine in libqt6svg6, which the libraries above bring.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-ipafont-gothic | fonts-noto-cjk, fonts-ipafont-mincho | fonts-ipaexfont-mincho | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The installed layout and the Debian package (CPack). The program keeps what it ships beside
# itself, where it looks first: /usr/lib/ordovan-connector/{ordovan-connector,
# ordovan-connector-desktop.so, webui/, demo/},
# with /usr/bin/ordovan-connector a link to it, a desktop entry and the icon.
set(OV_INSTALL_DIR lib/ordovan-connector)

install(TARGETS ordovan-connector RUNTIME DESTINATION ${OV_INSTALL_DIR})
# The window, tray and warning, which the program loads from its own folder.
install(TARGETS ov_desktop_module LIBRARY DESTINATION ${OV_INSTALL_DIR})
# The UI as built from ui/ into this build tree.
install(DIRECTORY ${OV_UI_DIR}/ DESTINATION ${OV_INSTALL_DIR}/webui)
install(FILES ${PROJECT_SOURCE_DIR}/tools/tally_sim/fixtures/trading.json ${PROJECT_SOURCE_DIR}/samples/statement.json
        DESTINATION ${OV_INSTALL_DIR}/demo)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-files)
file(CREATE_LINK ../${OV_INSTALL_DIR}/ordovan-connector ${CMAKE_BINARY_DIR}/package-files/ordovan-connector SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/package-files/ordovan-connector DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ordovan-connector.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/public/logo.png DESTINATION share/icons/hicolor/64x64/apps RENAME ordovan-connector.png)

string(REGEX REPLACE "^https://" "" _site_host "${OV_SITE_URL}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ordovan-connector)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ordovan")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ordovan Rovuv Ozuriveva: bank statements from Ordovan into TallyPrime")
set(CPACK_PACKAGE_DESCRIPTION "Carries the transactions of bank statements converted by the Ordovan service into TallyPrime through its XML gateway, recording each batch before it is sent so that nothing is posted twice. A window, a tray icon and a local bridge for the service's web site.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ordovan <support@${_site_host}>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${OV_SITE_URL}")
# The libraries' packages, read from what the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The Windows installer (packaging/ordovan-connector.wxs, built by packaging/make-msi with wixl):
# build-windows/package/ordovan-connector-<version>-x64.msi, holding the program, its UI files and
# its demo files, the version the project's. `msi` builds it.
find_program(OV_WIXL wixl)
set(OV_MSI_FILE ${CMAKE_BINARY_DIR}/package/ordovan-connector-${PROJECT_VERSION}-x64.msi)
if(OV_WIXL)
  add_custom_command(
    OUTPUT ${OV_MSI_FILE}
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/make-msi ${PROJECT_VERSION} $<TARGET_FILE:ordovan-connector> ${OV_UI_DIR}
            ${CMAKE_BINARY_DIR}/package-demo ${OV_MSI_FILE}
    DEPENDS ordovan-connector ${OV_UI_DIR}/index.html ${PROJECT_SOURCE_DIR}/packaging/ordovan-connector.wxs
            ${PROJECT_SOURCE_DIR}/packaging/make-msi ${PROJECT_SOURCE_DIR}/tools/tally_sim/fixtures/trading.json
            ${PROJECT_SOURCE_DIR}/samples/statement.json
    COMMENT "Building the Windows installer ${OV_MSI_FILE}"
    VERBATIM)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-demo)
  file(COPY ${PROJECT_SOURCE_DIR}/tools/tally_sim/fixtures/trading.json ${PROJECT_SOURCE_DIR}/samples/statement.json
       DESTINATION ${CMAKE_BINARY_DIR}/package-demo)
  add_custom_target(msi DEPENDS ${OV_MSI_FILE})
  add_dependencies(msi ov_ui)
endif()

# The installer installed, upgraded, run and uninstalled under Wine (tests/package/msi_test.sh):
# a suite of its own (`scripts/test --windows --suites msi_test`), built with the whole tree.
if(OV_WIXL AND OV_BUILD_TESTS AND (NOT OV_TEST_SUITES OR "msi_test" IN_LIST OV_TEST_SUITES))
  add_custom_target(msi_test ALL)
  add_dependencies(msi_test msi)
  add_test(NAME msi_test COMMAND ${PROJECT_SOURCE_DIR}/tests/package/msi_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                                 ${OV_MSI_FILE})
  set_tests_properties(msi_test PROPERTIES LABELS package TIMEOUT 300)
endif()

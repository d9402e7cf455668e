# The Windows cross build compiles each library's files in batches (OV_UNITY_BUILD, which
# scripts/test --windows sets; see ov_library): the headers, and the JSON code that they make the
# compiler generate, are compiled once a batch instead of once a file, well under half the time.
# A file whose internal helper has the name of another file's in the same library compiles on
# its own; a build error "redefinition of ... {anonymous}::NAME" there names the next one here.
# So does a file that includes winsock2.h, which must come before any other file's windows.h.
if(OV_UNITY_BUILD)
  set_source_files_properties(tools/portable/socket.cpp
    TARGET_DIRECTORY ov_portable PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(src/books/ledger_edits.cpp src/books/recon_view.cpp src/books/voucher_changes.cpp
    src/books/voucher_checks.cpp
    TARGET_DIRECTORY ov_books PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(tools/service_sim/conversion_routes.cpp
    TARGET_DIRECTORY ov_service_sim PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_source_files_properties(tools/tally_sim/gateway_request.cpp tools/tally_sim/hand_edit.cpp
    tools/tally_sim/imports.cpp
    TARGET_DIRECTORY ov_tally_sim PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()

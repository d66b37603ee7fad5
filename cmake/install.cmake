# `cmake --install`: the layout under CMAKE_INSTALL_PREFIX.
#
#   bin/lumenforge                          a link to the tool below
#   libexec/lumenforge/bin/lumenforge       the tool
#   libexec/lumenforge/bin/lumenforge-player the player stub every projector starts from
#   libexec/lumenforge/bin/lumenforge-player.debug its debug information (found through its debug link)
#   libexec/lumenforge/bin/lumenforge-launcher(.debug) the entry of standalone projectors
#   libexec/lumenforge/runtime/ruffle/      the player runtime
#   libexec/lumenforge/engine/              the engine standalone projectors carry (pack --standalone)
#   share/man/man1/lumenforge*.1            the manual pages
#   share/bash-completion/completions/lumenforge
#
# The tool finds the stub beside itself and the runtime in ../runtime/ruffle, by its own file's
# real path (links resolved), as it does in the build tree; so the program and what it finds are
# kept together in a folder of their own and only the link goes into bin/.
include(GNUInstallDirs)
set(LF_PRIVATE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/lumenforge)

install(TARGETS lumenforge RUNTIME DESTINATION ${LF_PRIVATE_DIR}/bin)
if(LF_GUI)
  install(TARGETS lumenforge-player RUNTIME DESTINATION ${LF_PRIVATE_DIR}/bin)
  install(FILES $<TARGET_FILE:lumenforge-player>.debug DESTINATION ${LF_PRIVATE_DIR}/bin)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/runtime/ruffle DESTINATION ${LF_PRIVATE_DIR}/runtime)
  install(TARGETS lumenforge-launcher RUNTIME DESTINATION ${LF_PRIVATE_DIR}/bin)
  install(FILES $<TARGET_FILE:lumenforge-launcher>.debug DESTINATION ${LF_PRIVATE_DIR}/bin)
  # Its programs find their libraries through $ORIGIN-relative paths, so the folder is copied as it is.
  install(DIRECTORY ${PROJECT_BINARY_DIR}/engine/ DESTINATION ${LF_PRIVATE_DIR}/engine USE_SOURCE_PERMISSIONS)
endif()

# The link is made when installing, with the prefix given then (cmake --install --prefix).
install(CODE "
  set(lf_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(lf_tool \"${LF_PRIVATE_DIR}/bin/lumenforge\")
  cmake_path(ABSOLUTE_PATH lf_bindir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
  cmake_path(ABSOLUTE_PATH lf_tool BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" NORMALIZE)
  file(RELATIVE_PATH lf_target \"\${lf_bindir}\" \"\${lf_tool}\")
  set(lf_link \"\$ENV{DESTDIR}\${lf_bindir}/lumenforge\")
  message(STATUS \"Installing: \${lf_link} -> \${lf_target}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${lf_bindir}\")
  file(CREATE_LINK \"\${lf_target}\" \"\${lf_link}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${lf_link}\")
")

file(GLOB lf_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/man/man1/*.1)
install(FILES ${lf_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/share/bash-completion/completions/lumenforge
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# `cmake --install <build>` (with --prefix, default /usr/local): the bundle as it is built under
# <prefix>/lib/zephle (the app finds its Resources beside its bin folder), `zephle` in
# <prefix>/bin (the front, which hands a launch to the running copy or starts the app), and the
# launcher's entry with its icon. docs/architecture.md says how to use it.
include(GNUInstallDirs)
set(ZEPHLE_INSTALL_BUNDLE ${CMAKE_INSTALL_LIBDIR}/zephle)
install(TARGETS zephle RUNTIME DESTINATION ${ZEPHLE_INSTALL_BUNDLE}/bin)
install(TARGETS zephle-engine RUNTIME DESTINATION ${ZEPHLE_INSTALL_BUNDLE}/Resources/zephle/bin)
# Info.json, the built-in snippets and the engine's agents and lists; the engine itself is the
# target above.
install(DIRECTORY ${ZEPHLE_BUNDLE}/Resources/ DESTINATION ${ZEPHLE_INSTALL_BUNDLE}/Resources
        PATTERN "zephle/bin" EXCLUDE)
# `zephle` on the path is the front, which finds the app at the same relative place
# (src/front/CMakeLists.txt), so the tree can be moved or staged with DESTDIR.
install(TARGETS zephle_front RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_SOURCE_DIR}/resources/linux/zephle.desktop.in ${CMAKE_BINARY_DIR}/${ZEPHLE_BUNDLE_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${ZEPHLE_BUNDLE_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/zephle.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZEPHLE_BUNDLE_ID}.svg)

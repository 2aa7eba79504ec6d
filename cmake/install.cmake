# Install rules: what `cmake --install` puts under the prefix (and what the
# Debian package carries). Test programs and the automation build stay out.
set(KESTRUNE_APP_ID io.kestrune.recovery)
set(pkg_data ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS kestrune_core LIBRARY DESTINATION ${KESTRUNE_PRIVATE_LIBDIR})

if(KESTRUNE_BUILD_APP)
  install(TARGETS kestrune-recovery RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Desktop menu entry, AppStream metainfo and the icon set in the hicolor theme.
  install(FILES ${pkg_data}/${KESTRUNE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The release date honours SOURCE_DATE_EPOCH, so a release build embeds the commit's date.
  string(TIMESTAMP KESTRUNE_RELEASE_DATE "%Y-%m-%d" UTC)
  configure_file(${pkg_data}/${KESTRUNE_APP_ID}.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/packaging/${KESTRUNE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KESTRUNE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(icon IN ITEMS "32x32:32x32" "128x128:128x128" "128x128@2x:256x256")
    string(REPLACE ":" ";" icon "${icon}")
    list(GET icon 0 file)
    list(GET icon 1 size)
    install(FILES ${PROJECT_SOURCE_DIR}/shell/icons/${file}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            RENAME ${KESTRUNE_APP_ID}.png)
  endforeach()

  configure_file(${pkg_data}/kestrune-recovery.1.in ${PROJECT_BINARY_DIR}/packaging/kestrune-recovery.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/kestrune-recovery.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The terminal tool's page (the tool itself is installed by shell/cli).
  configure_file(${pkg_data}/kestrune-recovery-cli.1.in
                 ${PROJECT_BINARY_DIR}/packaging/kestrune-recovery-cli.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/kestrune-recovery-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The practice kit for drills (public mnemonics, a wallet file, a batch),
  # where the window looks for it (shell/commands/practice_kit.h).
  if(IS_DIRECTORY ${pkg_data}/practice)
    install(DIRECTORY ${pkg_data}/practice/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrune-recovery/practice
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endif()

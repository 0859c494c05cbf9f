# Manual pages are installed compressed (gzip -9n: no name or time stamp, so
# that the same page gives the same bytes), as Debian's policy asks.
#   wqd_install_man_page(PAGE SECTION [DEPENDS target...])
# PAGE is the page's path (in the source or the build tree).
function(wqd_install_man_page page section)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9n -c ${page} > ${compressed}
    DEPENDS ${page} ${ARG_DEPENDS}
    COMMENT "Compressing the manual page ${name}")
  add_custom_target(man_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

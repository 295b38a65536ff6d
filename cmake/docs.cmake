# The manual page, the changelog and a machine-readable copyright file, where
# and as Debian keeps them: the first two gzipped at the highest level with no
# name or time stamp in the header, so every build makes the same bytes.
set(pennavel_docs_src ${PROJECT_SOURCE_DIR}/packaging)
set(pennavel_docs_out ${CMAKE_BINARY_DIR}/packaging)
set(pennavel_docs_inputs ${pennavel_docs_src}/changelog ${pennavel_docs_src}/pennavel.6
  ${pennavel_metainfo} ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pennavel_docs_inputs})

# One version everywhere: the project's, the changelog's latest entry, the
# metainfo's latest release and the manual page's footer. A release that bumps
# one and forgets another stops here rather than ships.
file(STRINGS ${pennavel_docs_src}/changelog pennavel_changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "^pennavel \\(([^)]+)\\)" _ "${pennavel_changelog_top}")
set(pennavel_changelog_version "${CMAKE_MATCH_1}")
file(READ ${pennavel_metainfo} pennavel_metainfo_text)
string(REGEX MATCH "<release version=\"([^\"]+)\"" _ "${pennavel_metainfo_text}")
set(pennavel_metainfo_version "${CMAKE_MATCH_1}")
file(STRINGS ${pennavel_docs_src}/pennavel.6 pennavel_th REGEX "^\\.TH ")
string(REGEX MATCH "\"Pennavel ([^\"]+)\"" _ "${pennavel_th}")
set(pennavel_manual_version "${CMAKE_MATCH_1}")
foreach(where changelog metainfo manual)
  if(NOT pennavel_${where}_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "the ${where}'s version is '${pennavel_${where}_version}', "
      "the project's ${PROJECT_VERSION}")
  endif()
endforeach()

# The copyright file in Debian's machine-readable form, from LICENSE: its
# copyright line, and its permission text as the licence's body (indented one
# space, a lone "." for an empty line). Debian calls the MIT licence Expat.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pennavel_license_text)
if(NOT pennavel_license_text MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) ...' line followed by its text")
endif()
set(pennavel_copyright "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" pennavel_license)
string(REPLACE "\n\n" "\n.\n" pennavel_license "${pennavel_license}")
string(REPLACE "\n" "\n " pennavel_license " ${pennavel_license}")
configure_file(${pennavel_docs_src}/copyright.in ${pennavel_docs_out}/copyright @ONLY)

find_program(PENNAVEL_GZIP gzip REQUIRED)
set(pennavel_docs "")
foreach(doc changelog pennavel.6)
  set(gz ${pennavel_docs_out}/${doc}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E copy ${pennavel_docs_src}/${doc} ${pennavel_docs_out}/${doc}
    COMMAND ${PENNAVEL_GZIP} -9nf ${pennavel_docs_out}/${doc}
    DEPENDS ${pennavel_docs_src}/${doc}
    COMMENT "Compressing ${doc}")
  list(APPEND pennavel_docs ${gz})
endforeach()
add_custom_target(pennavel_docs ALL DEPENDS ${pennavel_docs})

install(FILES ${pennavel_docs_out}/pennavel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${pennavel_docs_out}/changelog.gz ${pennavel_docs_out}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

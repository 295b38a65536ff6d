# Debian's hardening flags for an optimised build, as dpkg-buildflags gives
# them with every hardening feature on: stack protector, fortified calls,
# format checks, full RELRO and immediate binding (BIND_NOW). PIE comes from
# the compiler's default and Qt's own requirement.
#
# Only for Release, RelWithDebInfo and MinSizeRel: _FORTIFY_SOURCE needs an
# optimising build (without one glibc's headers warn, and -Werror fails). The
# sanitizer build leaves this file out: its checks want the plain library
# calls, not their fortified stand-ins.
#
# Sets PENNAVEL_HARDENED to ON when the flags are in force, for the tests.
set(PENNAVEL_HARDENED OFF)
find_program(PENNAVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT PENNAVEL_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (dpkg-dev): building without Debian's hardening flags")
  return()
endif()

# Keeps the hardening flags of one dpkg-buildflags variable: the build type
# owns optimisation and debug information, and a prefix map of the directory
# cmake happens to run in would only confuse a debugger.
function(pennavel_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${PENNAVEL_DPKG_BUILDFLAGS} --get ${name}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-g|^-O|^-ffile-prefix-map=|^-fdebug-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

pennavel_buildflags(CPPFLAGS pennavel_cppflags)
pennavel_buildflags(CXXFLAGS pennavel_cxxflags)
pennavel_buildflags(LDFLAGS pennavel_ldflags)

# One generator expression a flag: a list inside one would be split apart.
set(pennavel_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
foreach(flag ${pennavel_cppflags} ${pennavel_cxxflags})
  add_compile_options($<${pennavel_optimised}:${flag}>)
endforeach()
foreach(flag ${pennavel_ldflags})
  add_link_options($<${pennavel_optimised}:${flag}>)
endforeach()
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(PENNAVEL_HARDENED ON)
  message(STATUS "Hardening: ${pennavel_cppflags} ${pennavel_cxxflags} ${pennavel_ldflags}")
endif()

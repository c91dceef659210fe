# Debian's hardening flags (stack protector, _FORTIFY_SOURCE, format
# checks, full RELRO, bind now) as dpkg-buildflags gives them, so that every
# build, and the package made from it, has them without a debian/rules.
# The build type keeps its own -O and -g; the file prefix map is set beside
# the source and build folders in the top-level file.
find_program(PELORIX_BUILDFLAGS dpkg-buildflags)
if(NOT PELORIX_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (dpkg-dev) not found: the programs are built without Debian's hardening flags")
  return()
endif()

function(pelorix_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${PELORIX_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

pelorix_buildflags(CPPFLAGS cpp_flags)
pelorix_buildflags(CXXFLAGS cxx_flags)
pelorix_buildflags(LDFLAGS ld_flags)
message(STATUS "Hardening: ${cpp_flags} ${cxx_flags} ${ld_flags} PIE")
# Without optimisation _FORTIFY_SOURCE does nothing but warn.
list(TRANSFORM cpp_flags REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${cpp_flags} ${cxx_flags})
add_link_options(${ld_flags})
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

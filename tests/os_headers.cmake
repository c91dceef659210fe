# The station's own code reaches the operating system only through the
# host part of the platform: no system or window header in fwymap/,
# halvidor/, shared/ or the emulated PC (platform/pc/), and nothing of the
# host in the emulated PC. Run as `cmake -DSRC_DIR=... -P os_headers.cmake`.
set(forbidden_headers
  "unistd\\.h" "fcntl\\.h" "termios\\.h" "dirent\\.h" "signal\\.h" "csignal" "pthread\\.h" "poll\\.h"
  "strings\\.h" "dlfcn\\.h" "pwd\\.h" "grp\\.h" "spawn\\.h" "syslog\\.h" "netdb\\.h" "sched\\.h"
  "sys/[^>]*" "linux/[^>]*" "asm/[^>]*" "arpa/[^>]*" "netinet/[^>]*" "SDL[^>]*" "X11/[^>]*")
list(JOIN forbidden_headers "|" alternatives)
set(forbidden "#[ \t]*include[ \t]*<(${alternatives})>")

set(found "")
foreach(folder fwymap halvidor shared platform/pc)
  file(GLOB_RECURSE sources ${SRC_DIR}/${folder}/*.cpp ${SRC_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${forbidden}")
    if(folder STREQUAL "platform/pc")
      file(STRINGS ${source} host_lines REGEX "#[ \t]*include[ \t]*\"platform/host/")
      list(APPEND lines ${host_lines})
    endif()
    foreach(line ${lines})
      file(RELATIVE_PATH name ${SRC_DIR} ${source})
      string(APPEND found "  ${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "System headers outside platform/host/ (or the host in the emulated PC):\n${found}")
endif()
message(STATUS "no system header outside platform/host/")

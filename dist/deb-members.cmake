# Run by CPack after it makes the package: the package's three members
# written again into it in ar's deterministic form (mode 644, owner 0, no
# time), as CPack gives them the modes of the umask it ran under.
find_program(ar ar REQUIRED)
foreach(deb ${CPACK_PACKAGE_FILES})
  set(members ${deb}.members)
  file(REMOVE_RECURSE ${members})
  file(MAKE_DIRECTORY ${members})
  execute_process(COMMAND ${ar} x ${deb} WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${ar} t ${deb} OUTPUT_VARIABLE names COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" names "${names}")
  string(REPLACE "\n" ";" names "${names}")
  file(REMOVE ${deb})
  execute_process(COMMAND ${ar} rcD ${deb} ${names} WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${members})
endforeach()

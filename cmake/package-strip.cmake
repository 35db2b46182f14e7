# Run by CPack after it has installed the files, before it packs them: strips
# the programs as Debian's dh_strip does, which also drops the compiler's
# .comment and .note sections (CPACK_STRIP_FILES keeps them).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(COMMAND "${CPACK_ROTATION_STRIP}" --remove-section=.comment --remove-section=.note ${programs}
                COMMAND_ERROR_IS_FATAL ANY)

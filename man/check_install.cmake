# Installs the build tree BUILD into PREFIX and checks what arrived: each
# program of PROGRAMS (comma-separated) in BINDIR and runnable, its manual
# page in MANDIR/man1, rendered by man without a warning when man is there,
# and each example of EXAMPLES (comma-separated) in DOCDIR/examples.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

find_program(MAN man)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
file(WRITE "${PREFIX}/no-answers" "")
set(faults "")
foreach(program ${PROGRAMS})
  set(exe "${PREFIX}/${BINDIR}/${program}")
  set(page "${PREFIX}/${MANDIR}/man1/${program}.1")
  if(NOT EXISTS "${exe}")
    list(APPEND faults "${program}: not installed in ${BINDIR}")
  else()
    # The design tools open with their first question; every program tells
    # its version.
    if(NOT (program STREQUAL "flareview" OR program STREQUAL "flaresweep" OR program STREQUAL "flaresim"
            OR program STREQUAL "flareopt"))
      execute_process(COMMAND "${exe}" INPUT_FILE "${PREFIX}/no-answers"
                      OUTPUT_VARIABLE out ERROR_QUIET)
      if(NOT out MATCHES "^ File input\\? ")
        list(APPEND faults "${program}: the installed program did not ask its first question: \"${out}\"")
      endif()
    endif()
    execute_process(COMMAND "${exe}" --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT out MATCHES "^${program} [0-9]")
      list(APPEND faults "${program}: --version gave ${status} \"${out}\"")
    endif()
  endif()
  if(NOT EXISTS "${page}")
    list(APPEND faults "${program}: no manual page in ${MANDIR}/man1")
  elseif(MAN)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=80 MANPAGER=cat PAGER=cat
                            "${MAN}" --warnings -l "${page}"
                    OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "NAME")
      list(APPEND faults "${program}: man -l: status ${status}: ${warnings}")
    endif()
  endif()
endforeach()
string(REPLACE "," ";" EXAMPLES "${EXAMPLES}")
if(NOT EXAMPLES)
  list(APPEND faults "no examples to install")
endif()
foreach(example ${EXAMPLES})
  if(NOT EXISTS "${PREFIX}/${DOCDIR}/examples/${example}")
    list(APPEND faults "${example}: not installed in ${DOCDIR}/examples")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
if(faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "install check:\n  ${faults}")
endif()
message(STATUS "installed and checked: ${PROGRAMS}")

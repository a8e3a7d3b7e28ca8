# Replays every example of every built tool.  An example is
# examples/<tool>-<case>.rpl; its files are written to OUT/<tool>-<case>/.
# Called with -DTOOLS=<tool>=<path>;... -DEXAMPLES=<folder> -DOUT=<folder>
# and, to draw every file a run wrote as <file>.svg beside it, -DVIEWER=<path
# of flareview> (a mesh file is drawn through the TOR file that names it),
# and to analyse every TOR file a run wrote, -DSIMULATOR=<path of flaresim>
# (its table goes to <file>-sim.out beside the <file>-sim.cut, .csv and .svg).
file(MAKE_DIRECTORY "${OUT}")
set(failed "")

# Runs PROGRAM on FILE in the case's folder (its standard output to
# OUTPUT_FILE when given); a failure is reported as "no WHAT of FILE".
function(run_on program file what)
  cmake_parse_arguments(arg "" "OUTPUT_FILE" "" ${ARGN})
  set(output_option "")
  if(arg_OUTPUT_FILE)
    set(output_option OUTPUT_FILE "${arg_OUTPUT_FILE}")
  endif()
  execute_process(COMMAND "${program}" "${file}"
                  WORKING_DIRECTORY "${dir}"
                  ${output_option}
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${case}: no ${what} of ${file}: ${errors}")
    set(failed ${failed} ${case} PARENT_SCOPE)
  endif()
endfunction()
foreach(entry ${TOOLS})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 tool)
  list(GET pair 1 exe)
  file(GLOB replays "${EXAMPLES}/${tool}-*.rpl")
  list(SORT replays)
  foreach(replay ${replays})
    get_filename_component(case "${replay}" NAME_WE)
    set(dir "${OUT}/${case}")
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}")
    # Every other file of the example (a depth list, say) goes beside it.
    file(GLOB extras "${EXAMPLES}/${case}.*")
    foreach(extra ${extras})
      get_filename_component(extra_name "${extra}" NAME)
      file(COPY_FILE "${extra}" "${dir}/${extra_name}")
    endforeach()
    get_filename_component(replay_name "${replay}" NAME)
    file(GLOB inputs RELATIVE "${dir}" "${dir}/*")
    file(WRITE "${dir}/console.in" "y\n${replay_name}\n")
    execute_process(COMMAND "${exe}"
                    WORKING_DIRECTORY "${dir}"
                    INPUT_FILE "${dir}/console.in"
                    OUTPUT_FILE "${dir}/console.out"
                    ERROR_VARIABLE errors
                    RESULT_VARIABLE status)
    file(REMOVE "${dir}/console.in")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${case}: exit status ${status} ${errors}")
      list(APPEND failed ${case})
    else()
      if(VIEWER)
        file(GLOB written RELATIVE "${dir}" "${dir}/*")
        list(REMOVE_ITEM written console.out ${inputs})
        foreach(output ${written})
          file(STRINGS "${dir}/${output}" first LIMIT_COUNT 1)
          if(first MATCHES "^\\[version\\]")
            continue()
          endif()
          run_on("${VIEWER}" "${output}" picture)
        endforeach()
      endif()
      if(SIMULATOR)
        file(GLOB tors RELATIVE "${dir}" "${dir}/*.tor")
        list(REMOVE_ITEM tors ${inputs})
        foreach(tor ${tors})
          get_filename_component(stem "${tor}" NAME_WLE)
          run_on("${SIMULATOR}" "${tor}" "far field" OUTPUT_FILE "${dir}/${stem}-sim.out")
        endforeach()
      endif()
      file(GLOB made RELATIVE "${dir}" "${dir}/*")
      list(REMOVE_ITEM made console.out ${replay_name})
      string(REPLACE ";" ", " made "${made}")
      message(STATUS "${case}: ${dir}  (console.out, ${made})")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "examples that failed: ${failed}")
endif()
message(STATUS "Example output is in ${OUT}")

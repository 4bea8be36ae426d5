# Runs one fuzzer for a bounded time on its seeds, in its own work directory of the build tree.
# -DFUZZER=program -DNAME=name -DWORK=dir -DSECONDS=n -DSEEDS=a|b|c -DDICT=file -DKEEP_CORPUS=0/1

set(corpus ${WORK}/corpus)
set(artifacts ${WORK}/findings)
if(NOT KEEP_CORPUS)
  file(REMOVE_RECURSE ${corpus})
endif()
file(MAKE_DIRECTORY ${corpus} ${artifacts})

# Copies of the seeds, so that the fuzzer's new inputs land in the build tree only.
string(REPLACE "|" ";" seeds "${SEEDS}")
set(index 0)
foreach(pattern IN LISTS seeds)
  file(GLOB matches LIST_DIRECTORIES true ${pattern})
  foreach(seed IN LISTS matches)
    math(EXPR index "${index} + 1")
    if(IS_DIRECTORY ${seed})
      file(GLOB_RECURSE files LIST_DIRECTORIES false ${seed}/*)
    else()
      set(files ${seed})
    endif()
    foreach(file IN LISTS files)
      get_filename_component(base ${file} NAME)
      configure_file(${file} ${corpus}/seed-${index}-${base} COPYONLY)
    endforeach()
  endforeach()
endforeach()

set(options -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -close_fd_mask=3 -artifact_prefix=${artifacts}/)
if(DICT)
  list(APPEND options -dict=${DICT})
endif()

set(log ${WORK}/fuzz.log)
execute_process(
  COMMAND ${FUZZER} ${options} ${corpus}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${log}
  ERROR_FILE ${log}
  RESULT_VARIABLE status)

file(READ ${log} text)
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" runs "${text}")
string(REGEX REPLACE ".* " "" runs "${runs}")
if(NOT status EQUAL 0)
  string(LENGTH "${text}" length)
  if(length GREATER 12000)
    math(EXPR from "${length} - 12000")
    string(SUBSTRING "${text}" ${from} -1 text)
  endif()
  message("${text}")
  message(FATAL_ERROR "fuzzer ${NAME} failed (status ${status}); log ${log}, findings in ${artifacts}")
endif()
message(STATUS "fuzzer ${NAME}: ${runs} runs, no findings")

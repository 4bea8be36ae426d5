# SPDX-License-Identifier: MIT
# Runs one fuzzer on its seeds, in its own work directory of the build tree: for a bounded
# time, or (RUNS and JOBS given) for exactly RUNS executions shared by JOBS processes side by
# side, each running RUNS / JOBS of them. With RESULT given, a finding is written there and
# the run does not fail, so that a series of fuzzers goes on to the end.
# -DFUZZER=program -DNAME=name -DWORK=dir -DSECONDS=n -DSEEDS=a|b|c -DDICT=file -DKEEP_CORPUS=0/1
# [-DRUNS=n -DJOBS=n -DRESULT=file] [-DMAX_LEN=bytes]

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

if(RUNS)
  math(EXPR perJob "${RUNS} / ${JOBS}")
  math(EXPR total "${perJob} * ${JOBS}")
  if(NOT total EQUAL RUNS)
    message(FATAL_ERROR "${RUNS} executions do not split evenly over ${JOBS} jobs")
  endif()
  # -runs counts each job's own executions; the jobs' logs go to fuzz-<n>.log in WORK. A job
  # that takes up the inputs the others added runs them beyond its -runs, so the jobs share
  # the corpus only through the directory they start from.
  set(limit -runs=${perJob} -jobs=${JOBS} -workers=${JOBS} -reload=0)
  file(GLOB oldLogs ${WORK}/fuzz-*.log)
  if(oldLogs)
    file(REMOVE ${oldLogs})
  endif()
else()
  set(limit -max_total_time=${SECONDS})
endif()
set(options ${limit} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -close_fd_mask=3 -artifact_prefix=${artifacts}/)
if(DICT)
  list(APPEND options -dict=${DICT})
endif()
if(MAX_LEN)
  list(APPEND options -max_len=${MAX_LEN})
endif()

set(log ${WORK}/fuzz.log)
string(TIMESTAMP started "%s" UTC)
execute_process(
  COMMAND ${FUZZER} ${options} ${corpus}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${log}
  ERROR_FILE ${log}
  RESULT_VARIABLE status)

string(TIMESTAMP ended "%s" UTC)
math(EXPR seconds "${ended} - ${started}")
file(READ ${log} text)
# With jobs, the main log repeats theirs: count the jobs' own.
file(GLOB jobLogs ${WORK}/fuzz-*.log)
if(NOT jobLogs)
  set(jobLogs ${log})
endif()
set(runs 0)
foreach(jobLog IN LISTS jobLogs)
  file(READ ${jobLog} jobText)
  string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" jobRuns "${jobText}")
  string(REGEX REPLACE ".* " "" jobRuns "${jobRuns}")
  if(jobRuns)
    math(EXPR runs "${runs} + ${jobRuns}")
  endif()
  if(NOT jobLog STREQUAL log)
    string(APPEND text "${jobText}")
  endif()
endforeach()
file(GLOB findings ${artifacts}/*)
list(LENGTH findings findingCount)
if(RESULT)
  file(APPEND ${RESULT}
       "${NAME}: ${runs} executions in ${seconds} s, ${findingCount} findings (status ${status})\n")
  message(STATUS "fuzzer ${NAME}: ${runs} executions in ${seconds} s, ${findingCount} findings")
  return()
endif()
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

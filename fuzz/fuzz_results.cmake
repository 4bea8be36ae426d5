# SPDX-License-Identifier: MIT
# Prints the executions and findings of every fuzzer of a fuzz-10m run; fails when any of
# them had a finding or did not finish. -DRESULT=file
file(STRINGS ${RESULT} lines)
set(failed 0)
foreach(line IN LISTS lines)
  message("${line}")
  if(NOT line MATCHES " 0 findings \\(status 0\\)$")
    set(failed 1)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "some fuzzers had findings; see fuzz-work/10m/<name>/findings")
endif()

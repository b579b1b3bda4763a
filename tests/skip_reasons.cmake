# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST, from the
# CTestCustom.cmake that tests/CMakeLists.txt writes into the build tree):
# prints why each test of the run just finished was skipped. ctest itself
# says only "Skipped" and keeps the test's output, with GoogleTest's reason,
# for the verbose log; this reads that log. It never fails: a missing or
# unfamiliar log prints nothing.
#
#   cmake -P skip_reasons.cmake   (in the build tree, beside CTestCustom.cmake)

# The log of the run in progress: ctest renames it to LastTest.log only after
# the post-test commands. Of several (a run that crashed), the newest.
file(GLOB logs "${CMAKE_CURRENT_LIST_DIR}/Testing/Temporary/LastTest*.log.tmp")
set(log "")
set(newest 0)
foreach(candidate IN LISTS logs)
  file(TIMESTAMP "${candidate}" stamp "%s")
  if(stamp GREATER_EQUAL newest)
    set(newest ${stamp})
    set(log "${candidate}")
  endif()
endforeach()
if(NOT log)
  return()
endif()
file(READ "${log}" text)

# One block per test, from its header "N/M Test: NAME" to the next: the
# test's output between "Output:" and "<end of output>", then ctest's verdict.
set(header_pattern "\n[0-9]+/[0-9]+ Test: [^\n]*\n")
set(reasons "")
set(count 0)
string(REGEX MATCH "${header_pattern}" header "${text}")
while(header)
  string(FIND "${text}" "${header}" at)
  string(LENGTH "${header}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${text}" ${at} -1 text)
  string(REGEX REPLACE "^\n[0-9]+/[0-9]+ Test: ([^\n]*)\n$" "\\1" name "${header}")
  string(REGEX MATCH "${header_pattern}" header "${text}")
  set(block "${text}")
  if(header)
    string(FIND "${text}" "${header}" next)
    string(SUBSTRING "${text}" 0 ${next} block)
  endif()
  if(NOT block MATCHES "<end of output>\n.*Skip regular expression found in output")
    continue()
  endif()
  # GoogleTest: "file:line: Skipped", the streamed reason, then
  # "[  SKIPPED ] Suite.Name (n ms)". Anything else: the output's last line.
  set(reason "")
  string(FIND "${block}" ": Skipped\n" from)
  if(from GREATER_EQUAL 0)
    math(EXPR from "${from} + 10")
    string(SUBSTRING "${block}" ${from} -1 rest)
    string(FIND "\n${rest}" "\n[  SKIPPED ] " to)
    if(to GREATER 0)
      math(EXPR to "${to} - 1")
      string(SUBSTRING "${rest}" 0 ${to} reason)
    endif()
  elseif(block MATCHES "\n([^\n]+)\n*<end of output>\n")
    set(reason "${CMAKE_MATCH_1}")
  endif()
  string(STRIP "${reason}" reason)
  if(reason STREQUAL "")
    set(reason "(no reason given)")
  endif()
  string(REPLACE "\n" "; " reason "${reason}")
  string(APPEND reasons "\t${name}: ${reason}\n")
  math(EXPR count "${count} + 1")
endwhile()

if(count GREATER 0)
  message("\nWhy they were skipped:\n${reasons}")
endif()

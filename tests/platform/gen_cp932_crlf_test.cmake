# The code page 932 table generator reads its mapping list with CR LF endings
# (as a Windows checkout may write it) to the same tables as with LF endings.
#
#   cmake -DGENERATOR=… -DMAPPINGS=…/cp932_mappings.tsv -DWORK_DIR=… -P gen_cp932_crlf_test.cmake

foreach(_var GENERATOR MAPPINGS WORK_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

file(READ "${MAPPINGS}" _lf)
string(FIND "${_lf}" "\r" _cr)
if(NOT _cr EQUAL -1)
  message(FATAL_ERROR "${MAPPINGS} already holds CR bytes: the comparison would prove nothing")
endif()
string(REPLACE "\n" "\r\n" _crlf "${_lf}")
file(WRITE "${WORK_DIR}/crlf.tsv" "${_crlf}")

# Runs the generator on the list given and stops the test unless it succeeds.
function(generate input output)
  execute_process(COMMAND "${GENERATOR}" "${input}" "${output}"
                  RESULT_VARIABLE _result ERROR_VARIABLE _error)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "the generator refused ${input} (${_result}): ${_error}")
  endif()
endfunction()

generate("${MAPPINGS}" "${WORK_DIR}/lf.cpp")
generate("${WORK_DIR}/crlf.tsv" "${WORK_DIR}/crlf.cpp")

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/lf.cpp" "${WORK_DIR}/crlf.cpp"
                RESULT_VARIABLE _differ)
if(NOT _differ EQUAL 0)
  message(FATAL_ERROR "the tables from CR LF input differ from those from LF input")
endif()

# A damaged row still fails with CR LF endings: the ending is all that is dropped.
file(WRITE "${WORK_DIR}/damaged.tsv" "41\tU+0041\tRTX\r\n")
execute_process(COMMAND "${GENERATOR}" "${WORK_DIR}/damaged.tsv" "${WORK_DIR}/damaged.cpp"
                RESULT_VARIABLE _result ERROR_VARIABLE _error)
if(_result EQUAL 0 OR NOT _error MATCHES "kind must be RT or DEC")
  message(FATAL_ERROR "a row of kind RTX was not refused as such (${_result}): ${_error}")
endif()

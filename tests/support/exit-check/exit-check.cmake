# Runs one case of PROGRAM (FILTER) and checks its exit status (STATUS) and that its output matches OUTPUT.
execute_process(COMMAND ${PROGRAM} --gtest_filter=${FILTER} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT status STREQUAL STATUS OR NOT output MATCHES "${OUTPUT}")
    message(FATAL_ERROR "${FILTER}: exit status ${status}, expected ${STATUS}, and output matching \"${OUTPUT}\":\n${output}")
endif()
message(STATUS "${FILTER}: exit status ${status}")

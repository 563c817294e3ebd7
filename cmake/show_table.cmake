# Shows a result table. It holds the price lists' own bytes (CP1251), converted for the
# terminal where iconv is at hand.
message(STATUS "Result table ${TABLE}:")
find_program(ICONV iconv)
if(ICONV)
  execute_process(COMMAND "${ICONV}" -f CP1251 -t UTF-8 "${TABLE}")
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${TABLE}")
endif()

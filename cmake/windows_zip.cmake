# Packs pricetrack.exe with the help file and the sample price lists into one folder in a zip.
# The help file and the samples are taken when they are there, so that the zip can be made
# before they are written.
file(REMOVE_RECURSE ${STAGE_DIR})
set(folder ${STAGE_DIR}/${NAME})
file(MAKE_DIRECTORY ${folder})
file(COPY ${EXE} DESTINATION ${folder})
if(EXISTS ${SOURCE_DIR}/help.txt)
  file(COPY ${SOURCE_DIR}/help.txt DESTINATION ${folder})
else()
  message(STATUS "No help.txt yet: the zip goes without it")
endif()
file(GLOB examples ${SOURCE_DIR}/examples/*)
if(examples)
  file(COPY ${SOURCE_DIR}/examples DESTINATION ${folder})
else()
  message(STATUS "No examples yet: the zip goes without them")
endif()
file(REMOVE ${ZIP})
# A fixed time stamp: the same sources give the same zip.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=2000-01-01 00:00:00 UTC" ${NAME}
  WORKING_DIRECTORY ${STAGE_DIR}
  RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "Could not pack ${ZIP}")
endif()

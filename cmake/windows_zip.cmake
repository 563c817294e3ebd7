# Packs pricetrack.exe with a README, the help file and the sample price lists into one folder
# in a zip.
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
# README.txt is for Notepad: UTF-8 with a byte order mark and CR LF line ends. help.txt stays
# the CP866 text that --help prints.
file(READ ${SOURCE_DIR}/packaging/windows_readme.txt readme)
string(CONFIGURE "${readme}" readme @ONLY)
string(REPLACE "\n" "\r\n" readme "${readme}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${folder}/README.txt "${byte_order_mark}${readme}")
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

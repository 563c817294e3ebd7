# Installs the build into a scratch prefix and runs the installed program as a user would: in a
# folder of its own that holds a sample price list and the help file installed with it.
# Arguments: BUILD_DIR, PREFIX and the install folders BINDIR, MANDIR, DOCDIR relative to it.

cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_VARIABLE install_log ERROR_VARIABLE install_log)
if(NOT installed EQUAL 0)
  fail("cmake --install failed (${installed}):\n${install_log}")
endif()

set(program ${PREFIX}/${BINDIR}/pricetrack)
foreach(expected IN ITEMS ${program} ${PREFIX}/${DOCDIR}/help.txt ${PREFIX}/${DOCDIR}/copyright)
  if(NOT EXISTS ${expected})
    fail("not installed: ${expected}")
  endif()
endforeach()
foreach(man_dir IN ITEMS ${MANDIR}/man1 ${MANDIR}/ru/man1)
  file(GLOB pages ${PREFIX}/${man_dir}/pricetrack.1 ${PREFIX}/${man_dir}/pricetrack.1.gz)
  if(NOT pages)
    fail("no manual page in ${PREFIX}/${man_dir}")
  endif()
endforeach()
file(GLOB examples ${PREFIX}/${DOCDIR}/examples/*.csv)
list(SORT examples)
list(LENGTH examples example_count)
if(example_count LESS 1)
  fail("no sample price lists in ${PREFIX}/${DOCDIR}/examples")
endif()
list(GET examples 0 example)

set(work ${PREFIX}-run)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${example} ${PREFIX}/${DOCDIR}/help.txt DESTINATION ${work})
get_filename_component(example_name ${example} NAME)

execute_process(COMMAND ${program} -o ${example_name} WORKING_DIRECTORY ${work}
  INPUT_FILE /dev/null RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  fail("installed pricetrack -o ${example_name} ended with ${code}:\n${out}${err}")
endif()
file(SIZE ${work}/1.tdat count_file_size)
if(count_file_size EQUAL 0)
  fail("pricetrack -o wrote an empty 1.tdat")
endif()
file(STRINGS ${work}/files.dat counters)
if(NOT "last_temp_file 1" IN_LIST counters)
  fail("files.dat does not record 1.tdat: ${counters}")
endif()

# --help must end with the installed help file, byte for byte.
execute_process(COMMAND ${program} --help WORKING_DIRECTORY ${work}
  RESULT_VARIABLE code OUTPUT_FILE ${work}/help.out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  fail("installed pricetrack --help ended with ${code}: ${err}")
endif()
file(READ ${work}/help.out help_out HEX)
file(READ ${work}/help.txt help_text HEX)
string(LENGTH "${help_out}" out_length)
string(LENGTH "${help_text}" text_length)
math(EXPR tail_start "${out_length} - ${text_length}")
if(tail_start LESS 2)
  fail("pricetrack --help printed no usage lines before help.txt")
endif()
string(SUBSTRING "${help_out}" ${tail_start} -1 help_tail)
if(NOT help_tail STREQUAL help_text)
  fail("pricetrack --help did not print the installed help.txt")
endif()

file(REMOVE_RECURSE ${work} ${PREFIX})

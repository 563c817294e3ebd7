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

# From a folder without help.txt, --help finds the one installed under share/doc.
set(empty ${PREFIX}-empty)
file(REMOVE_RECURSE ${empty})
file(MAKE_DIRECTORY ${empty})
execute_process(COMMAND ${program} --help WORKING_DIRECTORY ${empty}
  RESULT_VARIABLE code OUTPUT_FILE ${work}/help-elsewhere.out ERROR_VARIABLE err)
file(READ ${work}/help-elsewhere.out help_elsewhere HEX)
file(GLOB left_in_empty ${empty}/*)
file(REMOVE_RECURSE ${empty})
if(NOT code EQUAL 0 OR NOT help_elsewhere STREQUAL help_out)
  fail("installed pricetrack --help from a folder without help.txt did not print the installed one (${code}): ${err}")
endif()
if(left_in_empty)
  fail("pricetrack --help wrote into the working folder: ${left_in_empty}")
endif()

# The installed manual pages, as man shows them: the English page in man1 under LANG=C and under
# any locale that is not Russian, the Russian one in ru/man1 under a Russian locale; neither gives
# a formatter warning (an ASCII terminal included), and no line of their examples holds a doubled
# space, which a user copying a command would carry along.
find_program(MAN man)
find_program(LOCALEDEF localedef)
if(NOT MAN OR NOT LOCALEDEF)
  message(WARNING "man or localedef missing (Debian man-db, libc-bin): manual pages not checked")
else()
  set(man_root ${PREFIX}/${MANDIR})
  set(english_page ${man_root}/man1/pricetrack.1.gz)
  set(russian_page ${man_root}/ru/man1/pricetrack.1.gz)
  if(NOT EXISTS ${english_page})
    set(english_page ${man_root}/man1/pricetrack.1)
    set(russian_page ${man_root}/ru/man1/pricetrack.1)
  endif()

  function(render_page out_var page locale)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${locale} MANROFFSEQ= MANWIDTH=80
        ${MAN} --warnings -E UTF-8 -l ${page}
      RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT code EQUAL 0 OR NOT warnings STREQUAL "")
      fail("man -l ${page} under ${locale} (${code}): ${warnings}")
    endif()
    set(${out_var} "${text}" PARENT_SCOPE)
  endfunction()

  function(check_examples page text heading)
    string(REGEX MATCH "\n${heading}\n.*" from_heading "${text}")
    string(REGEX REPLACE "^\n${heading}\n" "" from_heading "${from_heading}")
    string(REGEX REPLACE "\n[^ \n].*" "" examples "${from_heading}")
    if(examples STREQUAL "")
      fail("${page}: no section ${heading}")
    endif()
    string(REPLACE "\n" ";" example_lines "${examples}")
    # The commands are indented beyond the section's prose, which justification may spread.
    foreach(line IN LISTS example_lines)
      if(NOT line MATCHES "^         ")
        continue()
      endif()
      string(STRIP "${line}" line)
      if(line MATCHES "  ")
        fail("${page}: doubled space in an example line: '${line}'")
      endif()
    endforeach()
  endfunction()

  render_page(english_text ${english_page} C.UTF-8)
  render_page(english_ascii ${english_page} C)
  render_page(russian_text ${russian_page} C.UTF-8)
  check_examples(${english_page} "${english_text}" "EXAMPLES")
  check_examples(${russian_page} "${russian_text}" "ПРИМЕРЫ")

  # man picks the page by the locale; the locales are made here so that the check needs none
  # installed.
  set(locales ${work}/locales)
  file(MAKE_DIRECTORY ${locales})
  foreach(locale IN ITEMS ru_RU de_DE)
    execute_process(COMMAND ${LOCALEDEF} -i ${locale} -f UTF-8 ${locales}/${locale}.UTF-8
      RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
    if(NOT EXISTS ${locales}/${locale}.UTF-8)
      fail("localedef could not make ${locale}.UTF-8 (${code}; Debian package locales)")
    endif()
  endforeach()
  foreach(case IN ITEMS "C|NAME" "de_DE.UTF-8|NAME" "ru_RU.UTF-8|НАЗВАНИЕ")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 lang)
    list(GET case 1 first_heading)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES
        --unset=LANGUAGE LANG=${lang} LOCPATH=${locales} MANPATH=${man_root} MANPAGER=cat
        MANWIDTH=80 ${MAN} pricetrack
      RESULT_VARIABLE code OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
    if(NOT code EQUAL 0 OR NOT warnings STREQUAL "")
      fail("LANG=${lang} man pricetrack (${code}): ${warnings}")
    endif()
    if(NOT shown MATCHES "\n${first_heading}\n")
      fail("LANG=${lang} man pricetrack does not show the page that starts with ${first_heading}:\n${shown}")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE ${work} ${PREFIX})

# The Windows build carries its application manifest: without it Windows 10 and later hold the
# program's plain paths to MAX_PATH characters even where the system allows longer ones.
#
#   cmake -DEXE=pricetrack.exe -P manifest_test.cmake
#
# Says "skipped" when there is no Windows build.
if(NOT EXISTS "${EXE}")
  message("No Windows build at \"${EXE}\": skipped")
  return()
endif()
file(STRINGS "${EXE}" declarations REGEX "longPathAware>true</")
if(NOT declarations)
  message(FATAL_ERROR "${EXE} holds no manifest that declares longPathAware")
endif()

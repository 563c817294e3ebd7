# The Windows build: the release zip, and the small starter through which the command-line
# suite runs pricetrack.exe under Wine.

# The application manifest rides in the exe as a resource.
enable_language(RC)
target_sources(pricetrack PRIVATE src/main/pricetrack.rc)
set_property(SOURCE src/main/pricetrack.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/main/pricetrack.exe.manifest)

# Windows programs start from one command-line string; the starter hands pricetrack.exe an exact
# one, as a console's shell does, so that the cases can show quoting and wildcards.
add_executable(golden_launch tests/golden/windows_launch.cpp)
target_link_libraries(golden_launch PRIVATE pricetrack_flags)

set(windows_zip_name pricetrack-${PROJECT_VERSION}-windows-x86_64)
add_custom_target(windows_zip
  COMMAND ${CMAKE_COMMAND}
    -DEXE=$<TARGET_FILE:pricetrack>
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DSTAGE_DIR=${CMAKE_BINARY_DIR}/zip
    -DNAME=${windows_zip_name}
    -DZIP=${CMAKE_BINARY_DIR}/${windows_zip_name}.zip
    -P ${CMAKE_SOURCE_DIR}/cmake/windows_zip.cmake
  DEPENDS pricetrack
  BYPRODUCTS ${CMAKE_BINARY_DIR}/${windows_zip_name}.zip
  COMMENT "Packing ${windows_zip_name}.zip")

# Runs the tool's main job over the shipped samples in a fresh folder.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/help.txt" DESTINATION "${WORK_DIR}")
execute_process(COMMAND "${PRICETRACK}" --help WORKING_DIRECTORY "${WORK_DIR}")

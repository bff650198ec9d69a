# A build folder outside the source tree finds the bundled game: the command, copied to a folder
# with nothing of the source tree around it, plays a level of it headless.
string(RANDOM LENGTH 12 stamp)
set(outside "/tmp/tesslar-outside-build-${stamp}")
string(FIND "${outside}/" "${SOURCE}/" inside)
if(inside EQUAL 0)
  message(FATAL_ERROR "${outside} is inside the source tree ${SOURCE}")
endif()
file(MAKE_DIRECTORY "${outside}/app")
file(COPY "${CLI}" DESTINATION "${outside}/app")
get_filename_component(name "${CLI}" NAME)
execute_process(COMMAND "${outside}/app/${name}" demo --levels 1 WORKING_DIRECTORY "${outside}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${outside}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo --levels 1 from ${outside} exited ${rc}: ${err}")
endif()

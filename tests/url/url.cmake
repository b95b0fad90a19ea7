# The URL differential test: Node writes a table of URL cases with its own
# answers at build time, and tests/url/url-differential.test.cpp checks the
# shell's parser against it.
#
# What the CMakeLists.txt that builds the unit tests must do:
#   1. build tests/url/*.test.cpp into the unit test executable `unit_tests`,
#      as it does with tests/unit/*.test.cpp;
#   2. include(${CMAKE_SOURCE_DIR}/tests/url/url.cmake) after
#      add_executable(unit_tests ...): the fragment then wires `unit_tests` up
#      itself. (Included before the target exists, it only defines things;
#      call marlix_use_url_cases(unit_tests) once the target exists.)
# Wiring a target up makes it depend on the generated table, defines
# URL_CASES_FILE (the table's absolute path) for its sources and links
# nlohmann_json, which the test reads the table with. Node must be on the PATH
# (or NODE_EXECUTABLE set).
# The table is ${CMAKE_BINARY_DIR}/url-cases.json; it is written again when
# generate-cases.mjs changes.
#
# The fuzz target tests/fuzz/url.fuzz.cpp is built by hand (see its top).

find_program(NODE_EXECUTABLE node REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

set(URL_CASES_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate-cases.mjs)
set(URL_CASES_FILE ${CMAKE_BINARY_DIR}/url-cases.json)

add_custom_command(
  OUTPUT ${URL_CASES_FILE}
  COMMAND ${NODE_EXECUTABLE} ${URL_CASES_GENERATOR} ${URL_CASES_FILE}
  DEPENDS ${URL_CASES_GENERATOR}
  COMMENT "Writing URL cases with Node's answers"
  VERBATIM)
add_custom_target(url_cases DEPENDS ${URL_CASES_FILE})

function(marlix_use_url_cases target)
  add_dependencies(${target} url_cases)
  target_compile_definitions(${target} PRIVATE URL_CASES_FILE="${URL_CASES_FILE}")
  target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
endfunction()

if(TARGET unit_tests)
  marlix_use_url_cases(unit_tests)
endif()

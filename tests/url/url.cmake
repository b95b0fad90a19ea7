# The URL differential test: Node writes a table of URL cases with its own
# answers at build time, and tests/url/url-differential.test.cpp checks the
# shell's parser against it.
#
# What the main CMakeLists.txt must do:
#   1. include(${CMAKE_SOURCE_DIR}/tests/url/url.cmake)
#      (anywhere after project(); it needs Node on the PATH, or NODE_EXECUTABLE)
#   2. build tests/url/*.test.cpp into the unit test executable, as it does
#      with tests/unit/*.test.cpp, and after add_executable(unit_tests ...):
#        marlix_use_url_cases(unit_tests)
#      This makes unit_tests depend on the generated table, defines
#      URL_CASES_FILE (its absolute path) for the test's sources, and links
#      nlohmann_json, which the test reads the table with.
# The table is ${CMAKE_BINARY_DIR}/url-cases.json; it is written again when
# generate-cases.mjs changes.
#
# The fuzz target tests/fuzz/url.fuzz.cpp is built by hand (see its top).

find_program(NODE_EXECUTABLE node REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

set(URL_CASES_GENERATOR ${CMAKE_SOURCE_DIR}/tests/url/generate-cases.mjs)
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

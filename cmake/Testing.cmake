# Every test case runs in its own process, so process-wide state never leaks between cases.
# Vulkan runs with the validation layer, and a validation message fails the test.

# (One variable only: the discovery script splits lists. Programs start in the "C" locale anyway.)
set(VKPANE_TEST_ENV "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation")

function(vkpane_discover_tests target)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "${VKPANE_TEST_ENV}"
      FAIL_REGULAR_EXPRESSION "Validation Error|VUID-"
      TIMEOUT 120
    ${ARGN})
endfunction()

# A GoogleTest executable from the given sources, discovered case by case.
function(vkpane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vkpane_discover_tests(${name})
endfunction()

# Private UTF-8 locales, made with localedef at build time into DIR as
# DIR/<name>.UTF-8 for each name given ("en_US"): a new machine has only C,
# C.UTF-8 and POSIX. One that cannot be made is left out; the tests that need
# it skip.
function(vkpane_private_locales target dir)
  find_program(LOCALEDEF_EXECUTABLE localedef)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  set(commands)
  if(LOCALEDEF_EXECUTABLE)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dir})
    foreach(name ${ARGN})
      list(APPEND commands
        COMMAND sh -c "'${LOCALEDEF_EXECUTABLE}' -i ${name} -f UTF-8 '${dir}/${name}.UTF-8' >/dev/null 2>&1 || true")
    endforeach()
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Making private locales: ${ARGN}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

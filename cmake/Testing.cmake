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

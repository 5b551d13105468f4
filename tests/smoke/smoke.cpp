/*
 * Fails unless VK_INSTANCE_LAYERS is set to exactly the Khronos validation layer.
 */
#include <gtest/gtest.h>
#include <cstdlib>
TEST(Smoke, Env) { ASSERT_STREQ(std::getenv("VK_INSTANCE_LAYERS"), "VK_LAYER_KHRONOS_validation"); }

// A plain Vulkan instance and device on the first GPU, no window: enough for the
// resource routines and the shader compiler. Validation messages (synchronisation
// checks included) fail the test that caused them.
#pragma once

#include "Intercept.h"

#include <vulkan/vulkan.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class VkFixture : public ::testing::Test {
public:
  // Errors of the validation layer seen so far in this test.
  static std::vector<std::string> messages;
  // While true, messages are only recorded: for the tests that provoke one.
  static bool expect_messages;

protected:
  void SetUp() override;
  void TearDown() override;

  // A buffer in host-visible, coherent memory, made without the routines under test.
  struct HostBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* data = nullptr;  // mapped for the buffer's life
  };
  HostBuffer make_host_buffer(VkDeviceSize size, VkBufferUsageFlags usage);
  void destroy(HostBuffer& b);

  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  VkPhysicalDevice gpu = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  uint32_t family = 0;
};

// The same, with the fault injection cleared before and after each test.
class InterceptVkFixture : public VkFixture {
protected:
  void SetUp() override {
    intercept::reset();
    VkFixture::SetUp();
  }
  void TearDown() override {
    intercept::reset();
    VkFixture::TearDown();
  }
};

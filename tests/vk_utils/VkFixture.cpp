/*
 * Builds the Vulkan objects a test needs in order of dependence: instance, messenger, GPU, queue
 * family, device, queue, command pool. TearDown takes them apart the other way round. Validation
 * errors arrive through on_message, which records them in static state and, unless the test
 * expects them, fails the running test. make_host_buffer and destroy are a pair for the test's own
 * buffers, which must be destroyed before TearDown removes the device.
 */
#include "VkFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<std::string> VkFixture::messages;
bool VkFixture::expect_messages = false;

// Runs inside the Vulkan call that caused the message, so a failure is charged to the test that is
// running. It has no fixture pointer, which is why messages and expect_messages are static.
static VKAPI_ATTR VkBool32 VKAPI_CALL on_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                 VkDebugUtilsMessageTypeFlagsEXT types,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                 void*) {
  // The loader's own notes (general type) are no fault of the code under test.
  if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT ||
      !(types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT))
    return VK_FALSE;
  const std::string text = data && data->pMessage ? data->pMessage : "";
  VkFixture::messages.push_back(text);
  if (!VkFixture::expect_messages) {
    // Our messenger replaces the layer's own printing; keep the text ctest looks for.
    std::printf("Validation Error: %s\n", text.c_str());
    std::fflush(stdout);
    ADD_FAILURE() << "validation: " << text;
  }
  // VK_FALSE lets the Vulkan call that raised the message go on; VK_TRUE would ask the layer to
  // abort it.
  return VK_FALSE;
}

// The first enumeration only gets the count, the second fills an array of that size.
static bool has_layer(const char* name) {
  uint32_t n = 0;
  vkEnumerateInstanceLayerProperties(&n, nullptr);
  std::vector<VkLayerProperties> layers(n);
  vkEnumerateInstanceLayerProperties(&n, layers.data());
  for (const VkLayerProperties& l : layers)
    if (std::strcmp(l.layerName, name) == 0) return true;
  return false;
}

void VkFixture::SetUp() {
  // Synchronisation checks too; the layer reads this when the instance is made.
  setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
  // Static state outlives each fixture object, so what an earlier test left must be cleared here.
  messages.clear();
  expect_messages = false;

  VkApplicationInfo app = {};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "vk_utils_tests";
  app.apiVersion = VK_API_VERSION_1_2;

  std::vector<const char*> layers;
  // Outside ctest the layer may not be asked for by the environment: ask for it here.
  if (!std::getenv("VK_INSTANCE_LAYERS") && has_layer("VK_LAYER_KHRONOS_validation"))
    layers.push_back("VK_LAYER_KHRONOS_validation");
  const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};

  VkDebugUtilsMessengerCreateInfoEXT mci = {};
  mci.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  mci.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  mci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                    VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
  mci.pfnUserCallback = on_message;

  VkInstanceCreateInfo ici = {};
  ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  // The messenger made below exists only between instance creation and destruction. Chaining the
  // same settings here also reports errors from vkCreateInstance and vkDestroyInstance themselves.
  ici.pNext = &mci;
  ici.pApplicationInfo = &app;
  ici.enabledLayerCount = uint32_t(layers.size());
  ici.ppEnabledLayerNames = layers.data();
  ici.enabledExtensionCount = 1;
  ici.ppEnabledExtensionNames = extensions;
  ASSERT_EQ(vkCreateInstance(&ici, nullptr, &instance), VK_SUCCESS);

  // This is an extension function, so its address has to be asked from the instance.
  auto create_messenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
      vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
  ASSERT_NE(create_messenger, nullptr);
  ASSERT_EQ(create_messenger(instance, &mci, nullptr, &messenger), VK_SUCCESS);

  // Room for one handle takes the first GPU. With several present the call returns VK_INCOMPLETE,
  // which is fine here; with none, count drops to 0 and the assertion below stops the setup.
  uint32_t count = 1;
  VkResult r = vkEnumeratePhysicalDevices(instance, &count, &gpu);
  ASSERT_TRUE(r == VK_SUCCESS || r == VK_INCOMPLETE);
  ASSERT_EQ(count, 1u);

  uint32_t nfam = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(gpu, &nfam, nullptr);
  std::vector<VkQueueFamilyProperties> fams(nfam);
  vkGetPhysicalDeviceQueueFamilyProperties(gpu, &nfam, fams.data());
  // The loop counts in the member itself, so it ends on the first graphics family, or on nfam when
  // there is none.
  for (family = 0; family < nfam; ++family)
    if (fams[family].queueFlags & VK_QUEUE_GRAPHICS_BIT) break;
  ASSERT_LT(family, nfam);

  const float priority = 1.0f;
  VkDeviceQueueCreateInfo qci = {};
  qci.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  qci.queueFamilyIndex = family;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;
  VkDeviceCreateInfo dci = {};
  dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  ASSERT_EQ(vkCreateDevice(gpu, &dci, nullptr, &device), VK_SUCCESS);
  vkGetDeviceQueue(device, family, 0, &queue);

  VkCommandPoolCreateInfo pci = {};
  pci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pci.queueFamilyIndex = family;
  ASSERT_EQ(vkCreateCommandPool(device, &pci, nullptr, &pool), VK_SUCCESS);
}

// The test framework calls this even when an assertion stopped SetUp halfway, hence the check of
// each handle. The messenger goes after the device, so errors raised while destroying the device
// are still reported.
void VkFixture::TearDown() {
  if (device) {
    vkDeviceWaitIdle(device);
    if (pool) vkDestroyCommandPool(device, pool, nullptr);
    vkDestroyDevice(device, nullptr);
  }
  if (messenger) {
    auto destroy_messenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    destroy_messenger(instance, messenger, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

// The checks are EXPECT because ASSERT needs a function that returns void. The caller owns the
// result and hands it to destroy.
VkFixture::HostBuffer VkFixture::make_host_buffer(VkDeviceSize size, VkBufferUsageFlags usage) {
  HostBuffer b;
  VkBufferCreateInfo bci = {};
  bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  bci.size = size;
  bci.usage = usage;
  bci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  EXPECT_EQ(vkCreateBuffer(device, &bci, nullptr, &b.buffer), VK_SUCCESS);
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device, b.buffer, &req);

  VkPhysicalDeviceMemoryProperties props;
  vkGetPhysicalDeviceMemoryProperties(gpu, &props);
  const VkMemoryPropertyFlags want =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  uint32_t type = 0;
  // Takes the first type that the buffer allows and that has both wanted properties. With
  // memoryTypeBits 0b1010 only types 1 and 3 qualify; if 1 is not host-visible, the search ends at
  // 3.
  while (type < props.memoryTypeCount &&
         !((req.memoryTypeBits >> type & 1) && (props.memoryTypes[type].propertyFlags & want) == want))
    ++type;
  EXPECT_LT(type, props.memoryTypeCount);

  VkMemoryAllocateInfo mai = {};
  mai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  // The required size can be larger than the size asked for, so the allocation goes by req.
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = type;
  EXPECT_EQ(vkAllocateMemory(device, &mai, nullptr, &b.memory), VK_SUCCESS);
  EXPECT_EQ(vkBindBufferMemory(device, b.buffer, b.memory, 0), VK_SUCCESS);
  EXPECT_EQ(vkMapMemory(device, b.memory, 0, VK_WHOLE_SIZE, 0, &b.data), VK_SUCCESS);
  return b;
}

void VkFixture::destroy(HostBuffer& b) {
  if (b.data) vkUnmapMemory(device, b.memory);
  if (b.buffer) vkDestroyBuffer(device, b.buffer, nullptr);
  if (b.memory) vkFreeMemory(device, b.memory, nullptr);
  // Clearing the handles makes a second destroy of the same buffer do nothing.
  b = HostBuffer();
}

//
// Instance, GPU, device-extension and queue choices of Fl_Vk_Window_Driver,
// free of any Vulkan call so that they can be checked against made-up
// capability records.
//

#ifndef Fl_Vk_Device_Choice_H
#define Fl_Vk_Device_Choice_H

#include <FL/Fl_Vk_Window.H>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- instance extensions ----

struct Fl_Vk_Instance_Plan {
  std::vector<const char*> names;             // to enable, in order
  bool portability = false;                   // create with the enumerate-portability flag
  std::vector<const char*> missing_driver;    // required by the driver, not listed by the loader
  std::vector<const char*> missing_window;    // required by the window, not listed
  std::vector<const char*> missing_optional;  // optional, not listed
};

// The instance extension list: the driver's required names, the window's required
// names (both kept even when missing, so creation reports the failure), the listed
// optional names, the listed surface names of the platform not already there, then,
// in the loader's order, "VK_EXT_debug_report" (only with debug) and
// "VK_KHR_portability_enumeration".
Fl_Vk_Instance_Plan fl_vk_plan_instance_extensions(const std::vector<std::string>& loader,
                                                   const std::vector<const char*>& driver_required,
                                                   const std::vector<const char*>& window_required,
                                                   const std::vector<const char*>& optional,
                                                   const std::vector<const char*>& platform_surface, bool debug);

// ---- GPU ----

// Discrete 1000, integrated 500, anything else 0.
int fl_vk_gpu_score(VkPhysicalDeviceType type);

struct Fl_Vk_Gpu_Pick {
  uint32_t index = 0;
  bool user_selected = false;                 // the caller's index was in range
};

// The caller's index when in range, else the first GPU of the highest score
// (device 0 when all score 0). `types` must not be empty.
Fl_Vk_Gpu_Pick fl_vk_choose_gpu(const std::vector<VkPhysicalDeviceType>& types, int gpu_index);

// ---- device extensions ----

struct Fl_Vk_Device_Extension_Plan {
  std::vector<const char*> names;             // to enable, in order (static strings or the wanted pointers)
  bool has_swapchain = false;
  bool has_video_decode = false;              // both video extensions offered
};

// Walks the offered names in order taking "VK_KHR_swapchain", "VK_KHR_portability_subset"
// and "VK_KHR_get_physical_device_properties2"; with both video extensions adds
// synchronization2 and the two video names; then the window's wanted names that are
// offered, in the window's order. Nothing at all when nothing is offered.
Fl_Vk_Device_Extension_Plan fl_vk_plan_device_extensions(const std::vector<std::string>& offered,
                                                         const std::vector<const char*>& wanted);

// ---- queue families ----

struct Fl_Vk_Family_Caps {
  VkQueueFlags flags = 0;
  VkVideoCodecOperationFlagsKHR video_codec_operations = 0;
  uint32_t queue_count = 0;
  bool present = false;                       // can present to the window's surface
};

// Index of the decode family: the first with the decode bit and codec operations,
// replaced once by a later one with neither graphics nor compute. -1 when none.
int fl_vk_choose_decode_family(const std::vector<Fl_Vk_Family_Caps>& families);

// First family with the graphics bit; -1 when none.
int fl_vk_first_graphics_family(const std::vector<Fl_Vk_Family_Caps>& families);

struct Fl_Vk_Graphics_Present {
  int graphics = -1;
  int present = -1;
};

// The first family with graphics and present; else the first of each.
Fl_Vk_Graphics_Present fl_vk_choose_graphics_present(const std::vector<Fl_Vk_Family_Caps>& families);

struct Fl_Vk_Queue_Request {
  uint32_t family;
  uint32_t count;
};

struct Fl_Vk_Queue_Plan {
  std::vector<Fl_Vk_Queue_Request> requests;
  bool has_decode = false;
  bool decode_shares_graphics = false;        // the decode work uses the graphics queue
  uint32_t decode_family = 0;
  uint32_t decode_index = 0;
};

// Queues to request for graphics family g, the recorded decode family (or null) and
// the number of queues family g offers.
Fl_Vk_Queue_Plan fl_vk_plan_queues(uint32_t g, const Fl_Vk_Video_Queue_Family* decode, uint32_t g_queue_count);

// ---- features ----

struct Fl_Vk_Feature_Flags {
  bool extended_dynamic_state = false;
  bool extended_dynamic_state2 = false;
  bool dyn_state3_color_write_mask = false;
  bool color_write_enable = false;
};

// Each flag: its extension is enabled and the GPU reports its feature.
Fl_Vk_Feature_Flags fl_vk_feature_flags(const Fl_Vk_Feature_Flags& enabled, const Fl_Vk_Feature_Flags& reported);

// True when `names` holds exactly `name`.
bool fl_vk_has_name(const std::vector<const char*>& names, const char* name);

#endif

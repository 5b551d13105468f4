//
// Instance, GPU, device-extension and queue choices of Fl_Vk_Window_Driver.
//

#include "src/Fl_Vk_Device_Choice.H"

#include <cstring>

// Decides which extensions, GPU, queue families and features to use, working only on lists the
// caller passes in; nothing here calls Vulkan. The extension planners gather the names to enable,
// with flags and lists of missing names for the caller to act on. The family choosers return
// indices, and fl_vk_plan_queues() turns a graphics and a decode family into queue requests. Plans
// hold plain pointers to the names passed in, so those strings must outlive the plan.
bool fl_vk_has_name(const std::vector<const char*>& names, const char* name) {
  for (const char* n : names)
    if (strcmp(n, name) == 0) return true;
  return false;
}

static bool listed(const std::vector<std::string>& list, const char* name) {
  for (const std::string& s : list)
    if (s == name) return true;
  return false;
}

// ---- instance extensions ---------------------------------------------------

Fl_Vk_Instance_Plan fl_vk_plan_instance_extensions(const std::vector<std::string>& loader,
                                                   const std::vector<const char*>& driver_required,
                                                   const std::vector<const char*>& window_required,
                                                   const std::vector<const char*>& optional,
                                                   const std::vector<const char*>& platform_surface, bool debug) {
  Fl_Vk_Instance_Plan plan;
  // Required names enter the plan even when the loader does not list them; the missing lists tell
  // the caller that creating the instance with them would fail. An unlisted optional name is left
  // out instead.
  for (const char* name : driver_required) {
    if (!listed(loader, name)) plan.missing_driver.push_back(name);
    plan.names.push_back(name);
  }
  for (const char* name : window_required) {
    if (!listed(loader, name)) plan.missing_window.push_back(name);
    plan.names.push_back(name);
  }
  for (const char* name : optional) {
    if (listed(loader, name))
      plan.names.push_back(name);
    else
      plan.missing_optional.push_back(name);
  }
  // Whatever window comes first, the instance must serve later windows that present.
  for (const char* name : platform_surface)
    if (listed(loader, name) && !fl_vk_has_name(plan.names, name)) plan.names.push_back(name);
  for (const std::string& s : loader) {
    // The literal is stored, not s.c_str(), so the pointer stays valid after the loader's list is
    // gone.
    if (s == "VK_EXT_debug_report" && debug) plan.names.push_back("VK_EXT_debug_report");
    if (s == "VK_KHR_portability_enumeration") {
      plan.names.push_back("VK_KHR_portability_enumeration");
      // Tells the creator of the instance that the extension is on, which the flag
      // VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR depends on.
      plan.portability = true;
    }
  }
  return plan;
}

// ---- GPU -------------------------------------------------------------------

int fl_vk_gpu_score(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return 1000;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return 500;
    default:
      return 0;
  }
}

Fl_Vk_Gpu_Pick fl_vk_choose_gpu(const std::vector<VkPhysicalDeviceType>& types, int gpu_index) {
  Fl_Vk_Gpu_Pick pick;
  // An index within range wins whatever the type of that GPU. A negative or too large one falls
  // through to the scoring.
  if (gpu_index >= 0 && (size_t)gpu_index < types.size()) {
    pick.index = (uint32_t)gpu_index;
    pick.user_selected = true;
    return pick;
  }
  int best = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    int score = fl_vk_gpu_score(types[i]);
    // Strictly greater, so the earlier GPU wins a tie: integrated, discrete, discrete picks index
    // 1. Types that score 0 never beat the start value, and a list of only those leaves pick.index
    // at its default.
    if (score > best) {
      best = score;
      pick.index = (uint32_t)i;
    }
  }
  return pick;
}

// ---- device extensions -----------------------------------------------------

Fl_Vk_Device_Extension_Plan fl_vk_plan_device_extensions(const std::vector<std::string>& offered,
                                                         const std::vector<const char*>& wanted) {
  Fl_Vk_Device_Extension_Plan plan;
  if (offered.empty()) return plan;
  bool video_queue = false, video_decode = false;
  for (const std::string& s : offered) {
    // The swapchain is enabled also for a headless first window: the device is
    // shared with every later window, which may present.
    if (s == "VK_KHR_swapchain") {
      plan.names.push_back("VK_KHR_swapchain");
      plan.has_swapchain = true;
    } else if (s == "VK_KHR_portability_subset") {
      // Vulkan requires this extension to be enabled on any device that offers it.
      plan.names.push_back("VK_KHR_portability_subset");
    } else if (s == "VK_KHR_get_physical_device_properties2") {
      plan.names.push_back("VK_KHR_get_physical_device_properties2");
    }
    if (s == "VK_KHR_video_queue") video_queue = true;
    if (s == "VK_KHR_video_decode_queue") video_decode = true;
  }
  // Decided after the loop because the two names may come in any order, and one without the other
  // is not enough to decode.
  if (video_queue && video_decode) {
    plan.has_video_decode = true;
    plan.names.push_back("VK_KHR_synchronization2");
    plan.names.push_back("VK_KHR_video_queue");
    plan.names.push_back("VK_KHR_video_decode_queue");
  }
  for (const char* name : wanted)
    if (listed(offered, name)) plan.names.push_back(name);
  return plan;
}

// ---- queue families --------------------------------------------------------

int fl_vk_choose_decode_family(const std::vector<Fl_Vk_Family_Caps>& families) {
  // Takes the first decode family that has neither graphics nor compute, else the first that can
  // decode at all. With graphics+decode at 0 and decode alone at 1 and 2, it first holds 0, moves
  // to 1 and stays there. Returns -1 when none qualifies.
  int chosen = -1;
  bool dedicated = false;
  for (size_t i = 0; i < families.size(); ++i) {
    const Fl_Vk_Family_Caps& f = families[i];
    // The decode bit alone is not enough: a family that lists no codec operation is passed over.
    if (!(f.flags & VK_QUEUE_VIDEO_DECODE_BIT_KHR) || f.video_codec_operations == 0) continue;
    bool shares = (f.flags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) != 0;
    if (chosen < 0) {
      chosen = (int)i;
      dedicated = !shares;
    } else if (!dedicated && !shares) {
      chosen = (int)i;
      dedicated = true;
    }
  }
  return chosen;
}

int fl_vk_first_graphics_family(const std::vector<Fl_Vk_Family_Caps>& families) {
  for (size_t i = 0; i < families.size(); ++i)
    if (families[i].flags & VK_QUEUE_GRAPHICS_BIT) return (int)i;
  return -1;
}

// One family that does both wins even if it comes later: graphics, present, graphics+present gives
// 2 for both. Only when there is none are the first of each taken separately, so graphics, present
// gives 0 and 1, and the images then have to be shared or handed over between two families.
Fl_Vk_Graphics_Present fl_vk_choose_graphics_present(const std::vector<Fl_Vk_Family_Caps>& families) {
  Fl_Vk_Graphics_Present gp;
  for (size_t i = 0; i < families.size(); ++i) {
    if ((families[i].flags & VK_QUEUE_GRAPHICS_BIT) && families[i].present) {
      gp.graphics = gp.present = (int)i;
      return gp;
    }
  }
  gp.graphics = fl_vk_first_graphics_family(families);
  for (size_t i = 0; i < families.size(); ++i) {
    if (families[i].present) {
      gp.present = (int)i;
      break;
    }
  }
  return gp;
}

// Each family appears in just one request, because Vulkan does not accept two ordinary requests
// for the same family. With g = 0 and decode also in family 0, four available queues give the
// request {0, 2} and decode uses index 1. With decode in family 2 the requests are {0, 1} and {2,
// 1}, and decode uses index 0.
Fl_Vk_Queue_Plan fl_vk_plan_queues(uint32_t g, const Fl_Vk_Video_Queue_Family* decode, uint32_t g_queue_count) {
  Fl_Vk_Queue_Plan plan;
  if (!decode) {
    plan.requests.push_back({g, 1});
    return plan;
  }
  plan.has_decode = true;
  uint32_t v = decode->queue_family_index;
  if (v == g) {
    if (g_queue_count >= 2) {
      plan.requests.push_back({g, 2});
      plan.decode_family = g;
      plan.decode_index = 1;
    } else {
      plan.requests.push_back({g, 1});
      // Only one queue exists for both uses. Vulkan wants access to a queue synchronized by the
      // caller, so both sides must respect this flag.
      plan.decode_shares_graphics = true;
      plan.decode_family = g;
      plan.decode_index = 0;
    }
  } else {
    plan.requests.push_back({g, 1});
    plan.requests.push_back({v, 1});
    plan.decode_family = v;
    plan.decode_index = 0;
  }
  return plan;
}

// ---- features --------------------------------------------------------------

Fl_Vk_Feature_Flags fl_vk_feature_flags(const Fl_Vk_Feature_Flags& enabled, const Fl_Vk_Feature_Flags& reported) {
  // A flag survives only if it is set on both sides. Support that is merely reported does not
  // count, since a feature not enabled at device creation must not be used.
  Fl_Vk_Feature_Flags f;
  f.extended_dynamic_state = enabled.extended_dynamic_state && reported.extended_dynamic_state;
  f.extended_dynamic_state2 = enabled.extended_dynamic_state2 && reported.extended_dynamic_state2;
  f.dyn_state3_color_write_mask = enabled.dyn_state3_color_write_mask && reported.dyn_state3_color_write_mask;
  f.color_write_enable = enabled.color_write_enable && reported.color_write_enable;
  return f;
}

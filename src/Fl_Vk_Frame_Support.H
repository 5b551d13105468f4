//
// Pieces shared by the window's set-up and its frame cycle (not public).
//

#ifndef Fl_Vk_Frame_Support_H
#define Fl_Vk_Frame_Support_H

#include <FL/Fl_Vk_Window.H>

#include <cstdio>

// A per-window trace line: printed on standard error only while the window is
// verbose. The format's first "%s" takes the window's log_label().
#define FL_VK_TRACE(win, ...)                     \
  do {                                            \
    if ((win)->m_verbose) fprintf(stderr, __VA_ARGS__); \
  } while (0)

// Sizes m_frames and creates what each frame lacks. On failure prints the failed
// call (the semaphore's with `semaphore_message`) and returns false.
bool fl_vk_create_frame_objects(Fl_Vk_Window* win, const char* semaphore_message);

// Starts the frames afresh before a (re)build: frees the frame objects and resets
// the command pool, or creates the pool when there is none yet (false when that
// fails). The caller has waited for the device when there is a pool.
bool fl_vk_reset_command_pool(Fl_Vk_Window* win);

// Sets m_swapchainImageCount from the prepared images: the off-screen images of a
// headless window, else the swapchain's. Prints the failed call and returns false
// when the swapchain has none.
bool fl_vk_count_swapchain_images(Fl_Vk_Window* win);

// Asks the toolkit to draw the window again soon. The toolkit clears a window's
// damage after flush(), and flush() asks again only while a rebuild is pending,
// so a frame skipped for another reason asks here.
void fl_vk_request_redraw(Fl_Vk_Window* win);

// Drops a request made by fl_vk_request_redraw() (the window is going away).
void fl_vk_cancel_redraw(Fl_Vk_Window* win);

#endif

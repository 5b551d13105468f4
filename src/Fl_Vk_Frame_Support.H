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

// Number of frames in flight: the window's wish, at least one.
uint32_t fl_vk_frames_in_flight(Fl_Vk_Window* win);

// Frees each frame's command buffer, semaphore and fence (the entries stay).
void fl_vk_release_frame_objects(Fl_Vk_Window* win);

// Sizes m_frames and creates what each frame lacks. On failure prints the failed
// call (the semaphore's with `semaphore_message`) and returns false.
bool fl_vk_create_frame_objects(Fl_Vk_Window* win, const char* semaphore_message);

// Creates the window's command pool; on failure prints the failed call and returns false.
bool fl_vk_create_command_pool(Fl_Vk_Window* win);

// Asks the toolkit to draw the window again soon. The toolkit clears a window's
// damage after flush(), and flush() asks again only while a rebuild is pending,
// so a frame skipped for another reason asks here.
void fl_vk_request_redraw(Fl_Vk_Window* win);

// Drops a request made by fl_vk_request_redraw() (the window is going away).
void fl_vk_cancel_redraw(Fl_Vk_Window* win);

#endif

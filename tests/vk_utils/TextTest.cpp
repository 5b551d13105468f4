// The text hooks against the toolkit's own answers on a real X display.
#include "../vk_headless/TriangleWindow.h"
#include "TextSurface.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Text.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include <FL/Enumerations.H>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A skip in SetUp keeps the test body from running, so without a display these tests count as
// skipped, not failed.
class TextTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!tk::open_display()) GTEST_SKIP() << "no display";
  }
};

struct FontCase {
  int font, size;
};
const FontCase fonts[] = {
  {FL_HELVETICA, 14}, {FL_TIMES_BOLD, 22}, {FL_COURIER, 9}, {FL_HELVETICA_ITALIC, 31},
};
// The empty string checks a width of nothing. The last one mixes one-, two- and three-byte UTF-8
// sequences, so bytes and characters differ.
const char* const strings[] = {"abc", "Hello, Vulkan!", "WWWiii", "", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};

TEST_F(TextTest, MeasuresLikeTheToolkit) {
  for (const FontCase& f : fonts) {
    tk::font(f.font, f.size);
    SCOPED_TRACE(testing::Message() << "font " << f.font << " size " << f.size);
    EXPECT_EQ(vk_height(), tk::height());
    EXPECT_EQ(vk_descent(), tk::descent());
    for (const char* s : strings) {
      SCOPED_TRACE(s);
      EXPECT_EQ(vk_width(s), tk::width(s));
      // n counts bytes, not characters. The last string has 9 bytes, so n is 4 and the cut falls
      // inside its second two-byte character; both sides must treat the broken tail alike.
      const int n = int(strlen(s)) / 2;
      EXPECT_EQ(vk_width(s, n), tk::width(s, n));
    }
    for (unsigned char c : {'a', 'W', ' ', '~'}) EXPECT_EQ(vk_width(c), tk::width((unsigned)c));
  }
}

TEST_F(TextTest, MeasureLaysOutLinesWithoutSymbols) {
  tk::font(FL_HELVETICA, 14);
  const char* const texts[] = {"one line", "first line\nsecond, longer line\nthird", "@-> arrow",
                               "tab\there", "&underlined"};
  for (const char* s : texts) {
    SCOPED_TRACE(s);
    // The width goes in as the limit for wrapping and comes back as the measured width, so both
    // sides start from the same 300.
    int w = 300, h = 0, tw = 300, th = 0;
    vk_measure(s, w, h);
    tk::measure(s, tw, th, 0);
    EXPECT_EQ(w, tw);
    EXPECT_EQ(h, th);
  }
  // With symbols on, the toolkit would draw "@->" as an arrow of another width.
  int w = 0, h = 0, sw = 0, sh = 0;
  vk_measure("@-> arrow", w, h);
  tk::measure("@-> arrow", sw, sh, 1);
  // Proves that the symbol flag matters for this string; otherwise its match with symbols off in
  // the loop would show nothing.
  EXPECT_NE(w, sw);
}

// Painters for ink_after, which takes a bare function pointer, so none of them can capture state.
void draw_nothing() {}
void toolkit_text() { tk::draw("Hello", 10, 30); }
void toolkit_box() { tk::draw("Hello\nworld", 0, 0, 120, 60, FL_ALIGN_CENTER); }
void vk_text_box() { vk_draw("Hello\nworld", 0, 0, 120, 60, FL_ALIGN_CENTER); }
// The box covers y from -60 to 0, just above the image. Only with the y axis mirrored would it
// cover 0 to 60, the full height.
void vk_text_box_flipped_inside() { vk_draw("&Hello @->", 0, -60, 120, 60, FL_ALIGN_TOP_LEFT); }
void vk_others() {
  vk_color(FL_RED);
  vk_font(FL_HELVETICA, 40);
  vk_draw("Hello");
  vk_draw("Hello", 3);
  vk_draw("Hello", 10, 30);
  vk_draw("Hello", 10.f, 30.f);
  vk_draw("Hello", 3, 10, 30);
  vk_draw("Hello", 3, 10.f, 30.f);
  vk_rect(5, 5, 50, 20);
  vk_rectf(5, 5, 50, 20);
  // Black pixels, 4 x 4 at 3 bytes each, would show up as ink on the white image if the hook drew
  // them.
  static const unsigned char black[4 * 4 * 3] = {};
  vk_draw_image(black, 0, 0, 4, 4, 3, 0);
  vk_remove_displaylist_fonts();
}

// The toolkit's colour stays the caller's: the hooks change no drawing state.
void vk_color_then_toolkit() {
  // ink_after leaves black as the current colour. Had this call changed it to white, the rectangle
  // below would vanish on the white ground and the ink would be 0.
  vk_color(FL_WHITE);
  tk::rectf(0, 0, 10, 10);
}

TEST_F(TextTest, DrawingHooksProduceNoPixels) {
  struct Case {
    const char* name;
    void (*draw)();
    bool inked;
  };
  // The two controls show that ink is really counted, so a zero from the hooks is not just a blind
  // counter.
  const Case cases[] = {
    {"nothing", draw_nothing, false},
    {"toolkit text (control)", toolkit_text, true},
    {"toolkit box (control)", toolkit_box, true},
    {"vk_draw in a box", vk_text_box, false},
    {"vk_draw in a box at the flipped origin", vk_text_box_flipped_inside, false},
    {"every other hook", vk_others, false},
    {"vk_color keeps the current colour", vk_color_then_toolkit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long ink = tk::ink_after(c.draw, 120, 60, FL_HELVETICA, 18);
    if (c.inked)
      EXPECT_GT(ink, 0);
    else
      EXPECT_EQ(ink, 0);
  }
}

// A Vulkan window whose frame lays text out and calls every drawing hook inside
// its render pass, measuring as it goes.
class TextWindow : public TriangleWindow {
public:
  TextWindow() : TriangleWindow(64, 32) { m_draw_triangle = false; }
  void draw() override {
    VkCommandBuffer cmd = m_frames[m_current_frame].cmd;
    begin_render_pass(cmd);
    tk::font(FL_TIMES, 17);
    // Each pair is taken under the one font set above, before vk_others calls vk_font. The pairs
    // are only stored here and compared after the frame.
    widths.push_back({vk_width("Vulkan"), tk::width("Vulkan")});
    widths.push_back({double(vk_height()), double(tk::height())});
    vk_text_box();
    vk_others();
    end_render_pass(cmd);
  }
  std::vector<std::pair<double, double>> widths;
};

TEST_F(TextTest, HooksInAVulkanFrameMeasureAndLeaveTheImageAlone) {
  TextWindow win;
  win.render_offscreen();
  ASSERT_TRUE(win.pVkWindowDriver && win.pVkWindowDriver->buffers_ready());
  // One draw adds two pairs, so this also shows that the frame was drawn exactly once.
  ASSERT_EQ(win.widths.size(), 2u);
  for (const auto& w : win.widths) EXPECT_EQ(w.first, w.second);

  std::unique_ptr<Fl_RGB_Image> img(win.pVkWindowDriver->capture_vk_rectangle(0, 0, 64, 32));
  ASSERT_TRUE(img);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(img->data()[0]);
  long other = 0;
  // Reads 64 x 32 = 2048 pixels of three bytes each and counts those that are not pure red.
  for (int i = 0; i < 64 * 32; ++i, p += 3) other += !(p[0] == 255 && p[1] == 0 && p[2] == 0);
  EXPECT_EQ(other, 0);  // only the clear colour
}

TEST(TextureFifo, CachesNothing) {
  // The height reads 0 before and after 50 is asked for, so the setter has no lasting effect.
  EXPECT_EQ(vk_texture_pile_height(), 0);
  vk_texture_pile_height(50);
  vk_texture_reset();
  EXPECT_EQ(vk_texture_pile_height(), 0);

  vk_texture_fifo fifo(10);
  EXPECT_EQ(fifo.already_known("abc", 3), -1);
  // Computing and then displaying a texture must not make the text known: the lookup below still
  // gives -1.
  EXPECT_EQ(fifo.compute_texture("abc", 3), 0);
  fifo.display_texture(0);
  EXPECT_EQ(fifo.already_known("abc", 3), -1);
}

}  // namespace

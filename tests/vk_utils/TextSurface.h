// The toolkit's own text and drawing calls for the text tests, kept apart
// because the toolkit's drawing headers bring in X11 macros that clash with the
// test framework.
#pragma once

namespace tk {

// Opens the display of $DISPLAY; false when there is none.
bool open_display();

void font(int face, int size);
int height();
int descent();
double width(const char* str);
double width(const char* str, int n);
double width(unsigned int c);
void measure(const char* str, int& w, int& h, int draw_symbols);
void draw(const char* str, int x, int y);
void draw(const char* str, int x, int y, int w, int h, int align);
void rectf(int x, int y, int w, int h);

// Paints a w x h image white, runs paint with black as the current colour and
// the given font, and returns how many pixels are no longer white.
long ink_after(void (*paint)(), int w, int h, int face, int size);

}  // namespace tk

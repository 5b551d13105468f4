// auxdesk: starts the application environment and shows what it found.

#include <qndFolders.h>
#include <qndIO.h>
#include <qndLanguage.h>
#include <qndLocale.h>
#include <qndRoot.h>

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <libintl.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
    const char* tr(const char* text)
    {
        return gettext(text);
    }

    std::vector<std::pair<std::string, std::string> > summary()
    {
        const char* language = std::getenv("LANGUAGE");
        const std::string studio = qnd::studiopath();
        const std::string log = qnd::trace::logbuffer::file_name();
        return {
            {tr("Root folder"), qnd::rootpath()},
            {tr("Home folder"), qnd::homepath()},
            {tr("Temporary folder"), qnd::tmppath()},
            {tr("Preferences folder"), qnd::prefspath()},
            {tr("Studio folder"), studio.empty() ? tr("none") : studio},
            {tr("User"), qnd::username()},
            {tr("Language"), language ? language : ""},
            {tr("Log file"), log.empty() ? tr("none") : log},
        };
    }

    // The toolkit gives up on the whole program when it cannot reach a
    // display; ask first, and without one stay on the console. The display
    // asked for, by DISPLAY or by the toolkit's -display, is in DISPLAY.
    bool openDisplay()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
        {
            return false;
        }
        fl_open_display(display);
        return true;
    }

    bool displayAskedFor()
    {
        const char* name = std::getenv("DISPLAY");
        return name && *name;
    }

    void closeWindow(Fl_Widget* widget, void*)
    {
        widget->window()->hide();
    }
}

int main(int argc, char** argv)
{
    qnd::set_root_path(argc, argv);
    qnd::setLanguageLocale();
    // The toolkit's own options first: -display names the display to open.
    Fl::args(argc, argv);

    const auto lines = summary();
    qnd::trace::info << "auxdesk " << qnd::version() << std::endl;
    for (const auto& line : lines)
    {
        qnd::trace::info << "  " << line.first << ": " << line.second << std::endl;
    }

    if (!openDisplay())
    {
        if (!displayAskedFor())
        {
            return 0;
        }
        qnd::trace::error << tr("Cannot open display") << ": " << XDisplayName(nullptr) << std::endl;
        return 1;
    }

    const std::string title = std::string("auxdesk ") + qnd::version();
    Fl_Window window(560, 240, title.c_str());
    Fl_Browser browser(10, 10, 540, 180);
    static int widths[] = {160, 0};
    browser.column_widths(widths);
    browser.column_char('\t');
    browser.format_char(0);
    for (const auto& line : lines)
    {
        browser.add((line.first + "\t" + line.second).c_str());
    }
    Fl_Button close(450, 200, 100, 30, tr("Close"));
    close.callback(closeWindow);
    window.end();
    window.show(argc, argv);
    return Fl::run();
}

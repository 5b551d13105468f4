#pragma once

#include <cstddef>
#include <string>

// The toolkit's preferences of the program, read without ever writing them.
namespace qnd
{
    //! A text entry of the preferences kept in the folder, cut to size - 1
    //! bytes; empty when the preferences or the entry are missing. The
    //! preferences are read only from a plain file and a folder of the
    //! user's own (or the system's), without symbolic links, that no one else
    //! can write, and only when the toolkit's reader can take the file
    //! safely; anything else is ignored with a warning.
    std::string readPreference(
        const std::string& folder,
        const char* group,
        const char* key,
        std::size_t size);

    namespace prefs
    {
        //! Whether the toolkit's preferences reader takes this file content
        //! without harm.
        bool isSafeText(const std::string& text);
    }
}

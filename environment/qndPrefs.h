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
    //! safely; anything else is ignored with a warning. The value is the one
    //! the toolkit's reader gives, read without it: the toolkit writes its
    //! file back when closing it, and its reader grows with the square of a
    //! group's entries.
    std::string readPreference(
        const std::string& folder,
        const char* group,
        const char* key,
        std::size_t size);

    namespace prefs
    {
        //! What the toolkit's preferences reader makes of a file's content.
        struct Reading
        {
            bool safe = false;  //!< whether it takes the content without harm
            std::string value;  //!< the entry, empty when missing or not safe
        };

        //! Reads the content as the toolkit's reader does, in one pass, and
        //! gets the text entry key of the group (a path below the root, such
        //! as "ui") as the toolkit's get() does: decoded and cut to size - 1
        //! bytes.
        Reading readText(const std::string& text, const char* group, const char* key, std::size_t size);

        //! Whether the toolkit's preferences reader takes this file content
        //! without harm.
        bool isSafeText(const std::string& text);
    }
}

/*
 * Finds the user's name, the temporary, home and preferences folders and an optional studio folder
 * by going through fallbacks, and tests files for reading. homepath() falls back on tmppath(), and
 * prefspath() builds on homepath(), so a change to one moves the folders derived from it. Folders
 * are neither created here nor tested for writing.
 */
#include "qndFolders.h"

#include "qndPlatform.h"

#include <tl/FileSystem.h>
#include <tl/Folders.h>

#include <FL/fl_utf8.h>

#include <system_error>

namespace qnd
{
    namespace
    {
        // These tests run during static initialisation, where an exception
        // would end the program before main: a value that cannot be examined
        // (a link loop, a name too long, a folder we may not search) is
        // simply not a folder.
        bool isDirectory(const std::string& text)
        {
            std::error_code ec;
            return std::filesystem::is_directory(tl::file::toFileSystem(text), ec);
        }

        const char* const kVendorFolder = "/.lumbrin/";
    }

    std::string username()
    {
        if (const char* user = fl_getenv("USER"))
        {
            return user;
        }
        if (const char* user = fl_getenv("USERNAME"))
        {
            return user;
        }
        return "Unknown";
    }

    std::string tmppath()
    {
        for (const char* name : {"TMP", "TEMP"})
        {
            // The value is handed back as spelled; an unset or empty one, or one that is no
            // folder, moves on to the next name.
            const char* value = fl_getenv(name);
            if (value && isDirectory(value))
            {
                return value;
            }
        }
        if (isDirectory("/usr/tmp"))
        {
            return "/usr/tmp";
        }
        return "/tmp";
    }

    std::string homepath()
    {
        if (const char* home = fl_getenv("HOME"))
        {
            std::string out = home;
            // With HOME as "/home/me/Documents/work" the cut leaves "/home/me/", slash included.
            // The word is matched as plain text, not as a whole folder name.
            const auto cut = out.rfind("Documents");
            if (cut != std::string::npos)
            {
                out.erase(cut);
            }
            if (isDirectory(out))
            {
                return out;
            }
            // A HOME that is empty or names no folder ends here, without asking the user database.
            return tmppath();
        }
        const std::string home = tl::file::getUserPath(tl::file::UserPath::Home);
        if (!home.empty())
        {
            return home;
        }
        return tmppath();
    }

    std::string studiopath()
    {
        for (const char* name : {"QUINDLE_STUDIOPATH", "STUDIOPATH"})
        {
            const char* value = fl_getenv(name);
            if (value && *value)
            {
                // Only the variable is tested, not the folder, so the path may not exist.
                return std::string(value) + kVendorFolder;
            }
        }
        return std::string();
    }

    std::string prefspath()
    {
        return homepath() + kVendorFolder;
    }

    namespace file
    {
        std::string fromFileSystem(const std::filesystem::path& path)
        {
            return tl::file::fromFileSystem(path);
        }

        bool isReadable(const std::filesystem::path& path)
        {
            const std::string text = fromFileSystem(path);
            if (text.empty())
            {
                return false;
            }
            return platform::opensForReading(text);
        }
    }
}

/*
 * Converts between UTF-8 text and std::filesystem::path, splits a path into its parts, and readies
 * a folder's text for a name to be joined on. All of it works on the text alone, without asking
 * the disk.
 */
#include "tl/FileSystem.h"

namespace tl
{
    namespace file
    {
        std::filesystem::path toFileSystem(const std::string& text)
        {
            return std::filesystem::u8path(text);
        }

        std::string fromFileSystem(const std::filesystem::path& path)
        {
            return path.u8string();
        }

        std::string fromFileSystemGeneric(const std::filesystem::path& path)
        {
            // With "/" as the only separator the generic form is the native
            // one; the library's generic form would also merge repeated
            // separators, which the native text keeps.
            if constexpr ('/' == std::filesystem::path::preferred_separator)
            {
                return path.u8string();
            }
            else
            {
                return path.generic_u8string();
            }
        }

        // Walks from the last part up to the root, then reverses: "/a/b/" collects "b", "a", "/"
        // and returns "/", "a", "b".
        std::vector<std::string> split(std::filesystem::path path)
        {
            const std::filesystem::path root = path.root_path();
            std::vector<std::string> reversed;
            while (!path.empty() && path != root)
            {
                const std::filesystem::path name = path.filename();
                // A trailing separator gives an empty file name, which is no part.
                if (!name.empty())
                {
                    reversed.push_back(fromFileSystem(name));
                }
                std::filesystem::path parent = path.parent_path();
                // A parent equal to its path would keep the loop going forever.
                if (parent == path)
                {
                    break;
                }
                path = std::move(parent);
            }
            // An absolute path has its root left here; a relative one such as "a/b" has run empty.
            if (!path.empty())
            {
                reversed.push_back(fromFileSystem(path));
            }
            return std::vector<std::string>(reversed.rbegin(), reversed.rend());
        }

        std::string appendSeparator(const std::string& text)
        {
            // Empty stays empty, so that a name joined on remains relative instead of landing
            // under "/".
            if (text.empty())
            {
                return text;
            }
            char separator = '/';
            // Backslash is used only when the text has one and no slash: "a\b" becomes "a\b\",
            // while "a" becomes "a/".
            if (text.find('/') == std::string::npos && text.find('\\') != std::string::npos)
            {
                separator = '\\';
            }
            return text.back() == separator ? text : text + separator;
        }
    }
}

#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Conversions between the utilities' UTF-8 path texts and the standard
// library's path type.
namespace tl
{
    namespace file
    {
        //! The bytes are kept as they are: no separator is converted.
        std::filesystem::path toFileSystem(const std::string&);
        std::string fromFileSystem(const std::filesystem::path&);
        //! The generic form, with "/" as separator.
        std::string fromFileSystemGeneric(const std::filesystem::path&);

        //! The components, root first ("/usr/bin" gives "/", "usr", "bin").
        std::vector<std::string> split(std::filesystem::path);

        //! Ends a non-empty text with the separator it already uses ("/" if none).
        std::string appendSeparator(const std::string&);
    }
}

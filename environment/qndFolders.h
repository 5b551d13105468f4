#pragma once

#include <filesystem>
#include <string>

// Where things are. Each function reads the environment and the file system
// afresh; nothing is cached, so they may run during static initialisation.
namespace qnd
{
    //! USER, else USERNAME (an empty value counts), else "Unknown".
    std::string username();

    //! TMP, else TEMP, when it names a folder; else "/usr/tmp" when that is
    //! a folder; else "/tmp".
    std::string tmppath();

    //! HOME cut before its last "Documents" when that is a folder; with HOME
    //! unset, the user database's home; else the temporary folder.
    std::string homepath();

    //! QUINDLE_STUDIOPATH, else STUDIOPATH (empty values skipped), followed
    //! by "/.lumbrin/"; empty when neither is set.
    std::string studiopath();

    //! The home folder followed by "/.lumbrin/".
    std::string prefspath();

    namespace file
    {
        //! The path's native text, taken as UTF-8.
        std::string fromFileSystem(const std::filesystem::path&);

        //! Whether the file opens for reading (a folder does).
        bool isReadable(const std::filesystem::path&);
    }
}

#pragma once

#include "tl/FileEnums.h"

#include <string>
#include <vector>

namespace tl
{
    namespace file
    {
        //! The user's folder of the given kind, from the user database (the
        //! environment is not consulted); empty for an unknown user or kind.
        std::string getUserPath(UserPath);

        //! The file-system root "/", then the mounted volumes.
        std::vector<std::string> getDrives();

        namespace detail
        {
            //! The folder of the given kind below a known home directory.
            std::string getUserPath(UserPath, const std::string& home);

            //! The root, then the entries of the given folder of volumes.
            std::vector<std::string> getDrives(const std::string& volumes);
        }
    }
}

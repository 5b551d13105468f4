/*
 * Lists the root folder followed by the path of each entry that list() finds in the volumes
 * folder, which is /Volumes by default.
 */
#include "tl/Folders.h"

#include "tl/FileInfo.h"

namespace tl
{
    namespace file
    {
        namespace detail
        {
            std::vector<std::string> getDrives(const std::string& volumes)
            {
                std::vector<std::string> out = { "/" };
                std::vector<FileInfo> entries;
                // A folder that cannot be read yields no entries, leaving just "/".
                list(volumes, entries, ListOptions());
                for (const auto& entry : entries)
                {
                    out.push_back(entry.getPath().get());
                }
                return out;
            }
        }

        std::vector<std::string> getDrives()
        {
            return detail::getDrives("/Volumes");
        }
    }
}

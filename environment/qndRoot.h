#pragma once

#include <string>

namespace qnd
{
    //! The installation root as stored by set_root_path(); empty until then.
    extern std::string g_root_path;

    //! The installation root, or "../Resources/" while none is stored.
    std::string rootpath();

    //! Stores the root: QUINDLE_ROOT when it exists (even empty), else the
    //! root computed from the executable's location, which is then written
    //! back to QUINDLE_ROOT.
    void set_root_path(int argc, char** argv);

    //! The root for an executable at the given path: the parent of its
    //! folder, or the bundle's "Resources" folder for an executable in
    //! "Contents/MacOS".
    std::string root_for_executable(const std::string& executable);
}

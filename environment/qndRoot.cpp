/*
 * Settles the folder the program's resources are under and keeps it in one global string.
 * set_root_path() fills that string from QUINDLE_ROOT or else from the executable's place, and
 * rootpath() returns the relative default until this has happened.
 */
#include "qndRoot.h"

#include "qndPlatform.h"

#include <tl/FileSystem.h>

#include <FL/fl_utf8.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace qnd
{
    std::string g_root_path;

    namespace
    {
        // The executable's real path, or an empty text when it cannot be
        // found or no longer exists.
        std::string resolvedExecutable()
        {
            const std::string reported = platform::executablePath();
            if (reported.empty())
            {
                return std::string();
            }
            // A null buffer lets the C library size the result itself.
            char* real = ::realpath(reported.c_str(), nullptr);
            if (!real)
            {
                return std::string();
            }
            // realpath() allocated this buffer with malloc, so the text is copied before it is
            // freed.
            std::string out(real);
            std::free(real);
            if (::access(out.c_str(), F_OK) != 0)
            {
                return std::string();
            }
            return out;
        }
    }

    std::string rootpath()
    {
        if (!g_root_path.empty())
        {
            return g_root_path;
        }
        return "../Resources/";
    }

    std::string root_for_executable(const std::string& executable)
    {
        // "/opt/q/bin/q" gives "/opt/q", and "/Q.app/Contents/MacOS/q" gives
        // "/Q.app/Contents/Resources". A bare "q" has no parent folder and gives an empty root.
        const std::filesystem::path folder = tl::file::toFileSystem(executable).parent_path();
        std::filesystem::path root = folder.parent_path();
        if (folder.filename() == "MacOS" && root.filename() == "Contents")
        {
            root /= "Resources";
        }
        return tl::file::fromFileSystem(root);
    }

    void set_root_path(int argc, char** argv)
    {
        // A root already in the environment wins and is taken as it stands.
        if (const char* given = fl_getenv("QUINDLE_ROOT"))
        {
            g_root_path = given;
            return;
        }
        std::string executable = resolvedExecutable();
        if (executable.empty() && argc > 0 && argv && argv[0])
        {
            // This may be a relative path, and the root is then relative to the working directory
            // too.
            executable = argv[0];
        }
        const std::string root = root_for_executable(executable);
        ::setenv("QUINDLE_ROOT", root.c_str(), 1);
        g_root_path = root;
    }
}

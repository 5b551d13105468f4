/*
 * Builds the paths of a user's home and common folders from the home recorded for the process's
 * real user id. The one-argument getUserPath looks that home up on each call and hands it to the
 * detail overload, which only picks and joins. An empty string reports failure at each stage.
 */
#include "tl/Folders.h"

#include "tl/Path.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace tl
{
    namespace file
    {
        namespace
        {
            // The home of the real user from the user database; empty when the
            // user or the home is unknown. The reentrant lookup keeps other
            // callers' results intact.
            std::string getUserHome()
            {
                long size = sysconf(_SC_GETPW_R_SIZE_MAX);
                // sysconf gives -1 when there is no fixed limit, so 1024 is only a first guess.
                if (size <= 0)
                    size = 1024;
                std::vector<char> buffer(static_cast<size_t>(size));
                struct passwd entry;
                struct passwd* result = nullptr;
                int error = 0;
                // ERANGE means the buffer was too small: 1024 doubles up to 1048576, where a
                // further ERANGE ends the loop as an error.
                while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
                       buffer.size() < (1U << 20))
                {
                    buffer.resize(buffer.size() * 2);
                }
                // An unknown user gives error 0 with a null result, so both are tested.
                if (error != 0 || !result || !result->pw_dir)
                    return std::string();
                // pw_dir points into buffer; the returned string copies it before buffer is freed.
                return result->pw_dir;
            }
        }

        std::string getUserPath(UserPath kind)
        {
            return detail::getUserPath(kind, getUserHome());
        }

        namespace detail
        {
            std::string getUserPath(UserPath kind, const std::string& home)
            {
                if (home.empty())
                    return std::string();
                switch (kind)
                {
                case UserPath::Home: return home;
                case UserPath::Desktop: return Path(home, "Desktop").get();
                case UserPath::Documents: return Path(home, "Documents").get();
                case UserPath::Downloads: return Path(home, "Downloads").get();
                default: break;
                }
                return std::string();
            }
        }
    }
}

/*
 * Creates a uniquely named folder and ties its lifetime to an object that deletes it, contents
 * included, on destruction. Construction picks a base folder, makes it absolute and lets mkdtemp
 * create the new one inside. The path is the only state: while it is non-empty the object owns
 * that folder, and a move hands the duty over by emptying the source.
 */
#include "tl/TmpDir.h"

#include "tl/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tl
{
    namespace file
    {
        namespace
        {
            // An empty variable names no folder; taking it would put the
            // new folder under "/".
            std::string tmpBase()
            {
                // The first non-empty variable wins without a look at the disk; a base that does
                // not exist shows up later, when mkdtemp fails.
                for (const char* name : { "TEMP", "TMP", "TMPDIR" })
                {
                    const char* value = std::getenv(name);
                    if (value && *value)
                    {
                        return value;
                    }
                }
                for (const char* dir : { "/tmp", "/var/tmp", "/usr/tmp" })
                {
                    struct stat info;
                    if (0 == ::stat(dir, &info))
                    {
                        return dir;
                    }
                }
                return std::string();
            }
        }

        std::filesystem::path createTmpDir()
        {
            const std::string base = tmpBase();
            if (base.empty())
            {
                throw std::filesystem::filesystem_error(
                    "Cannot find a temporary folder",
                    std::make_error_code(std::errc::no_such_file_or_directory));
            }

            // Made absolute first, so that a relative base cannot leave a
            // created folder behind when the working folder is gone.
            std::string dir = fromFileSystem(std::filesystem::absolute(toFileSystem(base)));
            dir += "/XXXXXX";
            std::vector<char> buffer(dir.begin(), dir.end());
            // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated
            // copy.
            buffer.push_back(0);
            if (!::mkdtemp(buffer.data()))
            {
                // Saved first, since building the exception's arguments may change errno.
                const int error = errno;
                throw std::filesystem::filesystem_error(
                    "Cannot create temporary folder",
                    toFileSystem(dir),
                    std::error_code(error, std::generic_category()));
            }
            // The buffer now holds the real name; dir still ends in the X's.
            return toFileSystem(buffer.data());
        }

        TmpDir::TmpDir() :
            _path(createTmpDir())
        {}

        TmpDir::~TmpDir()
        {
            try
            {
                remove();
            }
            catch (...)
            {
                // The folder may stay; a destructor must not throw.
            }
        }

        TmpDir::TmpDir(TmpDir&& other) noexcept :
            _path(std::exchange(other._path, std::filesystem::path()))
        {}

        TmpDir& TmpDir::operator=(TmpDir&& other)
        {
            // Without this test, self-assignment would delete the folder still in use.
            if (this != &other)
            {
                // If this throws, both objects keep their paths.
                remove();
                _path = std::exchange(other._path, std::filesystem::path());
            }
            return *this;
        }

        void TmpDir::remove()
        {
            if (_path.empty())
            {
                return;
            }
            std::filesystem::remove_all(_path);
            // Reached only when the deletion succeeded, so after a failure a later call tries
            // again.
            _path.clear();
        }

        const std::filesystem::path& TmpDir::getPath() const
        {
            return _path;
        }
    }
}

#include "qndPlatform.h"

#include <FL/fl_utf8.h>

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnd
{
    namespace platform
    {
        namespace
        {
            // glibc knows no bare "UTF-8"; "C.UTF-8" is its language-less
            // UTF-8 locale, and unlike "C" it does not make gettext ignore
            // LANGUAGE.
            const char* const kFallbackLocale = "C.UTF-8";

            // Closes the descriptor when it goes.
            class Descriptor
            {
            public:
                explicit Descriptor(int fd) :
                    _fd(fd)
                {}
                ~Descriptor()
                {
                    if (_fd >= 0)
                    {
                        ::close(_fd);
                    }
                }
                Descriptor(const Descriptor&) = delete;
                Descriptor& operator=(const Descriptor&) = delete;

                int get() const { return _fd; }

            private:
                int _fd;
            };

            std::string withoutTrailingSlashes(std::string path)
            {
                while (path.size() > 1 && path.back() == '/')
                {
                    path.pop_back();
                }
                return path;
            }

            // Why someone other than the user or root could change what the
            // status describes; null when no one can.
            const char* untrusted(const struct stat& st)
            {
                if (st.st_uid != ::geteuid() && st.st_uid != 0)
                {
                    return "belongs to another user";
                }
                // A group of the user's own is taken as private to the user.
                if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid()))
                {
                    return "can be written by other users";
                }
                return nullptr;
            }

            bool readAll(int fd, std::string& text)
            {
                char buffer[4096];
                for (;;)
                {
                    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
                    if (n == 0)
                    {
                        return true;
                    }
                    if (n < 0)
                    {
                        if (errno == EINTR)
                        {
                            continue;
                        }
                        return false;
                    }
                    text.append(buffer, static_cast<size_t>(n));
                }
            }

            // A descriptor below 3 stands where a standard stream was closed,
            // and whatever is written to that stream would land in the file.
            // The file moves up; /dev/null takes the place, so that nothing
            // opened later takes it either. Returns the file's descriptor,
            // or -1 with nothing left open.
            int awayFromStandardStreams(int fd)
            {
                if (fd > STDERR_FILENO)
                {
                    return fd;
                }
                const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
                const int null = ::open("/dev/null", O_RDWR);
                if (null >= 0)
                {
                    ::dup2(null, fd);
                    ::close(null);
                }
                else
                {
                    ::close(fd);
                }
                return moved;
            }

            // A category that the system refused a name for keeps the
            // user's own locale. Only the plain C locale gives way to UTF-8,
            // which keeps UTF-8 text working and, unlike "C", does not make
            // gettext ignore LANGUAGE.
            void keepOrMend(int category)
            {
                const char* current = std::setlocale(category, nullptr);
                if (!current || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
                {
                    std::setlocale(category, kFallbackLocale);
                }
            }

            const int kCategories[] = {
                LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES,
#ifdef LC_PAPER
                LC_PAPER, LC_NAME, LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION,
#endif
            };
        }

        const char* const kUtf8CharacterType = kFallbackLocale;

        std::string executablePath()
        {
            // The link's length is not known up front: grow until it fits.
            std::vector<char> buffer(256);
            for (;;)
            {
                const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
                if (n < 0)
                {
                    return std::string();
                }
                if (static_cast<size_t>(n) < buffer.size())
                {
                    return std::string(buffer.data(), static_cast<size_t>(n));
                }
                if (buffer.size() >= (1u << 20))
                {
                    return std::string();
                }
                buffer.resize(buffer.size() * 2);
            }
        }

        std::string currentLocaleIdentifier()
        {
            // The order in which the C library itself looks for the locale
            // of messages.
            std::string value;
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            {
                const char* v = fl_getenv(name);
                if (v && *v)
                {
                    value = v;
                    break;
                }
            }
            value = value.substr(0, value.find_first_of(".@"));
            if (value == "C" || value == "POSIX")
            {
                value.clear();
            }
            return value;
        }

        const char* setLocale(int category, const char* name)
        {
            if (const char* result = std::setlocale(category, name))
            {
                return result;
            }
            if (category != LC_ALL)
            {
                keepOrMend(category);
            }
            else
            {
                // LC_ALL fails as a whole when any one category fails: take
                // the categories that work and keep or mend only the others.
                for (int c : kCategories)
                {
                    if (!std::setlocale(c, name))
                    {
                        keepOrMend(c);
                    }
                }
            }
            return std::setlocale(category, nullptr);
        }

        std::string exportedLocale(int category, const std::string& requested)
        {
            const char* current = std::setlocale(category, nullptr);
            if (!current || requested == current)
            {
                return requested;
            }
            // A name the C library rejected would make every child's
            // setlocale(LC_ALL, "") fail.
            return current;
        }

        void claimStandardDescriptors()
        {
            for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
            {
                if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
                {
                    continue;
                }
                // The lowest free descriptor, so normally this one.
                const int null = ::open("/dev/null", O_RDWR);
                if (null >= 0 && null != fd)
                {
                    ::dup2(null, fd);
                    ::close(null);
                }
            }
        }

        bool opensForReading(const std::string& fileName)
        {
            const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
            {
                return false;
            }
            ::close(fd);
            return true;
        }

        OwnFile readOwnFile(const std::string& folder, const std::string& name)
        {
            OwnFile result;
            const auto refuse = [&result](const std::string& path, const char* reason) {
                result.status = OwnFile::Refused;
                result.path = path;
                result.reason = reason;
                return result;
            };
            const std::string dir = withoutTrailingSlashes(folder);
            const Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st = {};
            if (dirFd.get() < 0)
            {
                if (::lstat(dir.c_str(), &st) == 0)
                {
                    if (S_ISLNK(st.st_mode))
                    {
                        return refuse(dir, "is a symbolic link");
                    }
                    if (!S_ISDIR(st.st_mode))
                    {
                        return refuse(dir, "is not a folder");
                    }
                }
                return result;
            }
            if (::fstat(dirFd.get(), &st) != 0)
            {
                return result;
            }
            if (const char* reason = untrusted(st))
            {
                return refuse(dir, reason);
            }

            const std::string path = dir + "/" + name;
            // Not blocking, so that a named pipe in the way cannot hold us up.
            const Descriptor fd(::openat(
                dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (fd.get() < 0)
            {
                if (errno == ELOOP)
                {
                    return refuse(path, "is a symbolic link");
                }
                return result;
            }
            if (::fstat(fd.get(), &st) != 0)
            {
                return result;
            }
            if (!S_ISREG(st.st_mode))
            {
                return refuse(path, "is not a plain file");
            }
            if (const char* reason = untrusted(st))
            {
                return refuse(path, reason);
            }
            if (!readAll(fd.get(), result.text))
            {
                result.text.clear();
                return result;
            }
            result.status = OwnFile::Read;
            result.path = path;
            return result;
        }

        PrivateOfstream::PrivateOfstream() :
            std::ostream(nullptr)
        {}

        PrivateOfstream::~PrivateOfstream()
        {
            close();
        }

        void PrivateOfstream::open(const std::string& fileName)
        {
            if (is_open())
            {
                setstate(std::ios_base::failbit);
                return;
            }
            // Not blocking, so a named pipe in the way fails at once instead
            // of waiting for a reader. Truncated, and made private like a new
            // one, only once it is known to be a plain file of our own with
            // no other name: a file someone else left there, or one that
            // others may read, would let them read what we log, and a second
            // name for a file elsewhere would have us wipe that file.
            const int opened = ::open(
                fileName.c_str(),
                O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                0600);
            if (opened < 0)
            {
                setstate(std::ios_base::failbit);
                return;
            }
            struct stat st = {};
            const int flags = ::fcntl(opened, F_GETFL);
            if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
                ::ftruncate(opened, 0) != 0 || ::fchmod(opened, 0600) != 0 || flags < 0 ||
                ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0)
            {
                ::close(opened);
                setstate(std::ios_base::failbit);
                return;
            }
            const int fd = awayFromStandardStreams(opened);
            if (fd < 0)
            {
                setstate(std::ios_base::failbit);
                return;
            }
            auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char> >(
                fd, std::ios_base::out);
            if (!buffer->is_open())
            {
                ::close(fd);
                setstate(std::ios_base::failbit);
                return;
            }
            _buffer = std::move(buffer);
            rdbuf(_buffer.get());
            clear();
        }

        bool PrivateOfstream::is_open() const
        {
            return _buffer != nullptr;
        }

        void PrivateOfstream::close()
        {
            if (!_buffer)
            {
                return;
            }
            const bool ok = _buffer->close() != nullptr;
            rdbuf(nullptr);
            _buffer.reset();
            if (!ok)
            {
                setstate(std::ios_base::failbit);
            }
        }
    }
}

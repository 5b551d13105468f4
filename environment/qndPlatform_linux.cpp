#include "qndPlatform.h"

#include <FL/fl_utf8.h>

#include <ext/stdio_filebuf.h>

#include <clocale>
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
                return std::setlocale(category, kFallbackLocale);
            }
            // LC_ALL fails as a whole when any one category fails: keep the
            // categories that work and mend only the others.
            for (int c : kCategories)
            {
                if (!std::setlocale(c, name))
                {
                    std::setlocale(c, kFallbackLocale);
                }
            }
            return std::setlocale(LC_ALL, nullptr);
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
            // of waiting for a reader. Truncated only once it is known to be
            // a plain file of our own: a file someone else left there would
            // let them read what we log.
            const int fd = ::open(
                fileName.c_str(),
                O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                0600);
            if (fd < 0)
            {
                setstate(std::ios_base::failbit);
                return;
            }
            struct stat st = {};
            const int flags = ::fcntl(fd, F_GETFL);
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
                ::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            {
                ::close(fd);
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

// A small program over the application environment, run by the tests with an
// environment of their own: what it prints and leaves behind shows what ran
// before main, during it and at exit.

#include <qndIO.h>
#include <qndLocale.h>
#include <qndRoot.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace
{
    // Arrays go through malloc, so a nothrow allocation can be made to fail
    // on request.
    bool failArrays = false;
}

void* operator new[](std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
    {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return failArrays ? nullptr : std::malloc(size ? size : 1);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace
{
    using qnd::trace::error;
    using qnd::trace::info;
    using qnd::trace::warn;

    int root(int argc, char** argv)
    {
        qnd::set_root_path(argc, argv);
        const char* env = std::getenv("QUINDLE_ROOT");
        std::printf("root=%s\nenv=%s\n", qnd::rootpath().c_str(), env ? env : "(unset)");
        return 0;
    }

    int repeats()
    {
        info << "info " << 2.0 << " " << 42 << std::endl;
        warn << "w1" << std::endl;
        warn << "w1" << std::endl;
        error << "e1" << std::endl;
        error << "e1" << std::endl;
        error << "e2" << std::endl;
        error << "e1" << std::endl;
        // Each kind remembers only its own last text.
        error << "w1" << std::endl;
        info << "i" << std::endl;
        info << "i" << std::endl;
        // An empty flush forgets the remembered text.
        warn << "w2" << std::endl;
        warn << std::flush;
        warn << "w2" << std::endl;
        return 0;
    }

    int texts()
    {
        // Cut at a NUL.
        info << "ab" << '\0' << "cd" << std::endl;
        // A shorter text after a longer one.
        info << "a long message" << std::endl;
        info << "hi" << std::endl;
        // Longer than the room reserved up front, then short again.
        info << std::string(5000, 'x') << std::endl;
        info << "ok" << std::endl;
        // Nothing without a flush; then all together.
        info << "part ";
        info << "whole" << std::endl;
        // Still unflushed at exit: never printed.
        info << "lost";
        return 0;
    }

    int tmpChanged()
    {
        // The log file was opened before main, in the folder of that time.
        ::setenv("TMP", "/nonexistent", 1);
        error << "after the change" << std::endl;
        return 0;
    }

    int sharedFile()
    {
        info << "one" << std::endl;
        {
            qnd::trace::warnstream extra;
            extra << "extra" << std::endl;
        }
        error << "two" << std::endl;
        {
            qnd::trace::infostream later;
            later << "three" << std::endl;
        }
        warn << "four" << std::endl;
        return 0;
    }

    int language()
    {
        qnd::setLanguageLocale();
        const char* language = std::getenv("LANGUAGE");
        std::printf("language=%s\n", language ? language : "(unset)");
        return 0;
    }

    // What a descriptor stands for ("/dev/null", a file's path, "socket:[...]");
    // empty when it is closed.
    std::string target(int fd)
    {
        char link[PATH_MAX] = {};
        const std::string name = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(name.c_str(), link, sizeof(link) - 1);
        return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
    }

    // The descriptor that holds the log file, or -1.
    int logDescriptor()
    {
        const std::string log = qnd::trace::logbuffer::file_name();
        for (int fd = 0; fd < 64; ++fd)
        {
            if (!log.empty() && target(fd) == log)
            {
                return fd;
            }
        }
        return -1;
    }

    // Started with some standard descriptors closed: one line of each kind,
    // a file opened after the start (as the display connection would be),
    // a line written straight to standard error, and a report on where the
    // descriptors went in the file named.
    int logFd(const char* later, const char* report)
    {
        info << "info" << std::endl;
        warn << "warn" << std::endl;
        error << "error" << std::endl;
        const int laterFd = ::open(later, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const char line[] = "straight to stderr\n";
        (void)!::write(STDERR_FILENO, line, sizeof(line) - 1);
        const int fd = logDescriptor();
        const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFD);
        std::ofstream out(report);
        out << "fd=" << fd << " cloexec=" << (flags >= 0 && (flags & FD_CLOEXEC) ? 1 : 0) << " later=" << laterFd
            << "\n";
        for (int standard = 0; standard < 3; ++standard)
        {
            out << target(standard) << "\n";
        }
        return out ? 0 : 2;
    }

    int allocFail()
    {
        info << "first ";
        failArrays = true;
        info.flush();
        failArrays = false;
        info << "second" << std::endl;
        return info.good() ? 0 : 2;
    }
}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "root")
    {
        return root(argc, argv);
    }
    if (command == "repeats")
    {
        return repeats();
    }
    if (command == "texts")
    {
        return texts();
    }
    if (command == "tmp-changed")
    {
        return tmpChanged();
    }
    if (command == "shared-file")
    {
        return sharedFile();
    }
    if (command == "alloc-fail")
    {
        return allocFail();
    }
    if (command == "language")
    {
        return language();
    }
    if (command == "log-fd" && argc > 3)
    {
        return logFd(argv[2], argv[3]);
    }
    if (command == "nothing")
    {
        return 0;
    }
    std::fprintf(stderr, "unknown command: %s\n", command.c_str());
    return 64;
}

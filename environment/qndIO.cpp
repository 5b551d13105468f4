#include "qndIO.h"

#include "qndFolders.h"

#include <cstring>
#include <iostream>
#include <new>

namespace qnd
{
    namespace trace
    {
        namespace
        {
            const char* const kLogFileName = "/quindle.debug.log";
            const std::size_t kReserve = 1024;

            const std::ios_base::fmtflags kStreamFlags =
                std::ios_base::fixed | std::ios_base::right | std::ios_base::showpoint;

            // The log file belongs to all buffers together: it closes with
            // the last of them, and once closed it stays closed, since
            // opening it again would truncate what was logged.
            int liveBuffers = 0;
            bool fileWasOpened = false;
            std::string openedName;

            void writeToFile(std::ostream& file, const char* text)
            {
                file << text;
                file.flush();
            }
        }

        // Constructed in this order: the file, then info, warn and error.
        platform::PrivateOfstream logbuffer::out;
        pthread_t logbuffer::mainThread = 0;

        logbuffer::logbuffer() :
            std::stringbuf(std::string(), std::ios_base::in | std::ios_base::out)
        {
            // Room for a typical message; the storage is reused after each
            // flush, and the NUL that sync() writes ends the current text.
            str(std::string(kReserve, '\0'));
            pubseekpos(0, std::ios_base::in | std::ios_base::out);
            ++liveBuffers;
            mainThread = ::pthread_self();
            open_file();
        }

        logbuffer::~logbuffer()
        {
            if (--liveBuffers == 0 && out.is_open())
            {
                out.close();
            }
        }

        void logbuffer::open_file()
        {
            if (out.is_open() || fileWasOpened)
            {
                return;
            }
            // The log file is the first file the program opens: with a
            // standard descriptor closed it, or whatever is opened after it
            // (the display connection), would take that descriptor and
            // receive what is written to the stream.
            platform::claimStandardDescriptors();
            const std::string name = qnd::tmppath() + kLogFileName;
            out.open(name);
            if (out.is_open())
            {
                fileWasOpened = true;
                openedName = name;
                return;
            }
            std::cerr << qnd::tmppath() << kLogFileName << " failed!" << std::endl;
        }

        std::string logbuffer::file_name()
        {
            return out.is_open() ? openedName : std::string();
        }

        int logbuffer::sync()
        {
            if (!pbase())
            {
                return 0;
            }
            if (traits_type::eq_int_type(sputc('\0'), traits_type::eof()))
            {
                return 1;
            }
            const std::size_t length = std::strlen(pbase());
            char* text = new (std::nothrow) char[length + 1];
            if (!text)
            {
                // Take the NUL back, or it would cut off whatever is written
                // before the next flush.
                pbump(-1);
                return 1;
            }
            std::memcpy(text, pbase(), length + 1);
            print(text);
            delete[] text;
            pubseekpos(0, std::ios_base::in | std::ios_base::out);
            return 0;
        }

        errorbuffer::~errorbuffer() = default;

        void errorbuffer::print(const char* text)
        {
            if (lastMessage == text)
            {
                return;
            }
            lastMessage = text;
            std::cerr << text;
            if (out.is_open())
            {
                writeToFile(out, text);
            }
        }

        warnbuffer::~warnbuffer() = default;

        void warnbuffer::print(const char* text)
        {
            if (lastMessage == text)
            {
                return;
            }
            lastMessage = text;
            if (out.is_open())
            {
                writeToFile(out, text);
            }
            std::cerr << text;
        }

        infobuffer::~infobuffer() = default;

        void infobuffer::print(const char* text)
        {
            std::cout << text;
            std::cout.flush();
            if (out.is_open())
            {
                writeToFile(out, text);
            }
        }

        infostream::infostream() :
            std::ostream(new infobuffer)
        {
            flags(kStreamFlags);
        }

        infostream::~infostream()
        {
            delete rdbuf(nullptr);
        }

        warnstream::warnstream() :
            std::ostream(new warnbuffer)
        {
            flags(kStreamFlags);
        }

        warnstream::~warnstream()
        {
            delete rdbuf(nullptr);
        }

        errorstream::errorstream() :
            std::ostream(new errorbuffer)
        {
            flags(kStreamFlags);
        }

        errorstream::~errorstream()
        {
            delete rdbuf(nullptr);
        }

        infostream info;
        warnstream warn;
        errorstream error;
    }
}

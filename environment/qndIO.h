#pragma once

#include "qndPlatform.h"

#include <ostream>
#include <sstream>
#include <string>

#include <pthread.h>

// The program's information, warning and error streams. Text collects in the
// stream's buffer and is printed, as one text, on each flush: to the console
// and to the log file "quindle.debug.log" in the temporary folder.
namespace qnd
{
    namespace trace
    {
        class logbuffer : public std::stringbuf
        {
        public:
            logbuffer();
            ~logbuffer() override;

            //! Opens the shared log file once per process.
            static void open_file();

            void open_log_panel() {}
            void open_ffmpeg_log_panel() {}

            //! The log file being written; empty when none could be opened
            //! or it is closed.
            static std::string file_name();

            //! Prints one flushed text (a copy, owned by the caller).
            virtual void print(const char* text) = 0;

            //! The thread that constructed the latest buffer.
            static pthread_t mainThread;

        protected:
            int sync() override;

            //! The last text printed through this buffer (errors and
            //! warnings drop a repeat of it).
            std::string lastMessage;

            //! The log file, shared by all buffers.
            static platform::PrivateOfstream out;
        };

        class errorbuffer : public logbuffer
        {
        public:
            ~errorbuffer() override;
            void print(const char* text) override;
        };

        class warnbuffer : public logbuffer
        {
        public:
            ~warnbuffer() override;
            void print(const char* text) override;
        };

        class infobuffer : public logbuffer
        {
        public:
            ~infobuffer() override;
            void print(const char* text) override;
        };

        class infostream : public std::ostream
        {
        public:
            infostream();
            ~infostream() override;
        };

        class warnstream : public std::ostream
        {
        public:
            warnstream();
            ~warnstream() override;
        };

        class errorstream : public std::ostream
        {
        public:
            errorstream();
            ~errorstream() override;
        };

        extern infostream info;
        extern warnstream warn;
        extern errorstream error;
    }
}

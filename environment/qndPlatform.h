#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

// What the application environment needs from the operating system, in one
// place. Everything above this layer is portable.
namespace qnd
{
    namespace platform
    {
        //! The executable's path as the system reports it, not yet resolved;
        //! empty when the system cannot tell.
        std::string executablePath();

        //! The user's current locale identifier without codeset or modifier
        //! (such as "fr_FR"); empty when the user has chosen none.
        std::string currentLocaleIdentifier();

        //! The locale name that selects UTF-8 characters without a language.
        extern const char* const kUtf8CharacterType;

        //! setlocale() that never leaves a category in a locale the system
        //! rejected: a rejected category keeps the locale it had, unless that
        //! is "C" or "POSIX", which give way to a UTF-8 locale that still lets
        //! LANGUAGE choose the message catalogue. Returns the name now in
        //! effect for the category.
        const char* setLocale(int category, const char* name);

        //! The value to export for a locale category so that child processes
        //! accept it: the requested name, or what is in effect when the
        //! system rejected that name.
        std::string exportedLocale(int category, const std::string& requested);

        //! Whether the file opens for reading, without waiting for anything
        //! (a named pipe without a writer opens at once).
        bool opensForReading(const std::string& fileName);

        //! A file read from a folder that only the user (or the system) can
        //! change.
        struct OwnFile
        {
            enum Status
            {
                Missing, //!< no such file or folder, or not readable
                Refused, //!< not safe to read: see path and reason
                Read,
            };
            Status status = Missing;
            std::string text;
            std::string path;   //!< the file, or the folder refused
            std::string reason; //!< why it was refused ("is a symbolic link")
        };

        //! Reads the named file of the folder when neither is a symbolic
        //! link, the folder is a folder and the file a plain file, and each
        //! belongs to the user or to root and can be written by no one else.
        OwnFile readOwnFile(const std::string& folder, const std::string& name);

        //! Gives each of the standard descriptors 0, 1 and 2 that is closed
        //! /dev/null, so that no file opened later takes its place and
        //! receives what is written to that stream.
        void claimStandardDescriptors();

        //! An output file stream for a file in a shared folder: it is created
        //! or truncated with mode 0600, and never opened through a symbolic
        //! link; anything but a plain file of the user's own with no other
        //! name (hard link) is refused. Its descriptor is never one of the
        //! standard ones and is not inherited by programs started later.
        class PrivateOfstream : public std::ostream
        {
        public:
            PrivateOfstream();
            ~PrivateOfstream() override;

            PrivateOfstream(const PrivateOfstream&) = delete;
            PrivateOfstream& operator=(const PrivateOfstream&) = delete;

            void open(const std::string& fileName);
            bool is_open() const;
            void close();

        private:
            std::unique_ptr<std::filebuf> _buffer;
        };
    }
}

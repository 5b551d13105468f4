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
        //! rejected: a rejected category falls back to a UTF-8 locale that
        //! still lets LANGUAGE choose the message catalogue. Returns the name
        //! now in effect for the category.
        const char* setLocale(int category, const char* name);

        //! The value to export for a locale category so that child processes
        //! accept it: the requested name, or what is in effect when the
        //! system rejected that name.
        std::string exportedLocale(int category, const std::string& requested);

        //! An output file stream for a file in a shared folder: it is created
        //! with mode 0600, truncated, and never opened through a symbolic link;
        //! anything but a plain file of the user's own is refused.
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

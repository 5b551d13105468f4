#include "qndPrefs.h"

#include "qndIO.h"
#include "qndPlatform.h"

#include <tl/FileSystem.h>
#include <tl/TmpDir.h>

#include <FL/Fl_Preferences.H>

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <map>
#include <vector>

namespace qnd
{
    namespace prefs
    {
        // The toolkit's reader (FLTK 1.3) takes a file line by line and
        // trusts what it finds. What it does not survive, and what the rule
        // below keeps out:
        // - it reads lines into a buffer of 1024 bytes, so a longer line
        //   comes in pieces, each read as a line of its own: every line must
        //   fit;
        // - it skips the first three lines (format, vendor, application);
        // - a group line "[name]" must name the root "." or a path below it
        //   ("./a/b"): any other name gives no group, and the next entry is
        //   stored through a null pointer. Group paths are built in a buffer
        //   of 128 bytes, which a longer name overflows. Empty path parts are
        //   refused too: the toolkit never writes them;
        // - a continuation line "+text" appends to the entry set last, which
        //   is remembered across groups and files and may be a comment
        //   without a value: it must follow a "key:value" line of its group
        //   (or another continuation of it);
        // - reading a value decodes backslash escapes and reads past the end
        //   of one cut short ("\", or "\1" to "\12" at the end): every value,
        //   once its continuations are added, must hold whole escapes only.
        //   Entry names are cut to 127 bytes, as the reader does, so that
        //   entries it merges are checked as one;
        // - a NUL byte cuts a line short where the reader does not expect it.
        // Everything else (comments ";" and "#", names without a value,
        // empty lines, "\r" line ends) it takes safely.
        namespace
        {
            const std::size_t kLineBuffer = 1024;
            const std::size_t kNameBuffer = 128;
            const int kSkippedLines = 3;

            bool isSafeGroup(const std::string& name)
            {
                if (name == ".")
                {
                    return true;
                }
                if (name.size() >= kNameBuffer || name.compare(0, 2, "./") != 0)
                {
                    return false;
                }
                for (std::size_t start = 2;;)
                {
                    const std::size_t slash = name.find('/', start);
                    const std::size_t end = slash == std::string::npos ? name.size() : slash;
                    if (end == start)
                    {
                        return false;
                    }
                    if (slash == std::string::npos)
                    {
                        return true;
                    }
                    start = slash + 1;
                }
            }

            bool hasWholeEscapes(const std::string& value)
            {
                for (std::size_t i = 0; i < value.size(); ++i)
                {
                    if (value[i] != '\\')
                    {
                        continue;
                    }
                    // "\ooo" takes three more bytes, any other escape one.
                    const bool octal = i + 1 < value.size() &&
                        std::isdigit(static_cast<unsigned char>(value[i + 1]));
                    const std::size_t length = octal ? 3 : 1;
                    if (i + length >= value.size())
                    {
                        return false;
                    }
                    i += length;
                }
                return true;
            }

            using Group = std::map<std::string, std::string>;
        }

        bool isSafeText(const std::string& text)
        {
            if (text.find('\0') != std::string::npos)
            {
                return false;
            }
            std::map<std::string, Group> groups;
            Group* group = &groups["."];
            // The value that a continuation line extends, if any.
            std::string* continued = nullptr;
            int lineNumber = 0;
            for (std::size_t start = 0; start < text.size();)
            {
                const std::size_t newline = text.find('\n', start);
                const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
                if (end - start >= kLineBuffer)
                {
                    return false;
                }
                const std::string line = text.substr(start, end - start);
                start = end;
                if (++lineNumber <= kSkippedLines)
                {
                    continue;
                }
                const std::string content = line.substr(0, line.find_first_of("\r\n"));
                if (content.empty())
                {
                    continue;
                }
                switch (content[0])
                {
                case '[':
                {
                    const std::size_t close = content.find(']', 1);
                    const std::string name = content.substr(
                        1, close == std::string::npos ? std::string::npos : close - 1);
                    if (!isSafeGroup(name))
                    {
                        return false;
                    }
                    group = &groups[name];
                    continued = nullptr;
                    break;
                }
                case '+':
                    if (content.size() > 1)
                    {
                        if (!continued)
                        {
                            return false;
                        }
                        *continued += content.substr(1);
                    }
                    break;
                case ';':
                case '#':
                    continued = nullptr;
                    break;
                default:
                {
                    const std::size_t colon = content.find(':');
                    if (colon == std::string::npos)
                    {
                        continued = nullptr;
                        break;
                    }
                    const std::string key = content.substr(0, std::min(colon, kNameBuffer - 1));
                    std::string& value = (*group)[key];
                    value = content.substr(colon + 1);
                    continued = &value;
                    break;
                }
                }
            }
            for (const auto& g : groups)
            {
                for (const auto& entry : g.second)
                {
                    if (!hasWholeEscapes(entry.second))
                    {
                        return false;
                    }
                }
            }
            return true;
        }
    }

    namespace
    {
        const char* const kVendor = "lumbrin";
        const char* const kApplication = "quindle";
        const char* const kFileName = "quindle.prefs";

        void warnIgnored(const std::string& path, const std::string& reason)
        {
            trace::warn << "Preferences ignored: " << path << " " << reason << std::endl;
        }

        // The toolkit writes its preferences back when closing them, whenever
        // reading changed anything in memory (opening a group does, and so
        // does a long value read in pieces): it reads a copy of its own, in a
        // private folder that goes with it.
        std::string readCopy(const std::string& text, const char* group, const char* key, std::size_t size)
        {
            tl::file::TmpDir folder;
            const std::string path = tl::file::fromFileSystem(folder.getPath());
            {
                std::ofstream copy(path + "/" + kFileName, std::ios::binary | std::ios::trunc);
                copy << text;
                if (!copy.flush())
                {
                    throw std::ios_base::failure("cannot copy the preferences");
                }
            }
            Fl_Preferences prefs(path.c_str(), kVendor, kApplication);
            if (!prefs.groupExists(group))
            {
                return std::string();
            }
            Fl_Preferences entries(prefs, group);
            if (!entries.entryExists(key))
            {
                return std::string();
            }
            std::vector<char> value(std::max<std::size_t>(size, 1), '\0');
            entries.get(key, value.data(), "", static_cast<int>(value.size()));
            return value.data();
        }
    }

    std::string readPreference(
        const std::string& folder,
        const char* group,
        const char* key,
        std::size_t size)
    {
        const platform::OwnFile file = platform::readOwnFile(folder, kFileName);
        switch (file.status)
        {
        case platform::OwnFile::Missing:
            return std::string();
        case platform::OwnFile::Refused:
            warnIgnored(file.path, file.reason);
            return std::string();
        case platform::OwnFile::Read:
            break;
        }
        if (!prefs::isSafeText(file.text))
        {
            warnIgnored(file.path, "is malformed");
            return std::string();
        }
        try
        {
            return readCopy(file.text, group, key, size);
        }
        catch (const std::exception&)
        {
            warnIgnored(file.path, "cannot be copied for reading");
            return std::string();
        }
    }
}

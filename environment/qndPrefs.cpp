#include "qndPrefs.h"

#include "qndIO.h"
#include "qndPlatform.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace qnd
{
    namespace prefs
    {
        // The toolkit's reader (FLTK 1.3) takes a file line by line and
        // trusts what it finds. This reads a file the way it does, in one
        // pass, and refuses what it does not survive:
        // - it reads lines with fgets into a buffer of 1024 bytes, so a
        //   longer line comes in pieces, each read as a line of its own, and
        //   a NUL byte ends the text of a piece;
        // - it skips the first three pieces (format, vendor, application);
        // - a group line "[name" runs to "]" or the line end. The root "." or
        //   a path below it ("./a/b", "./", "./a//b") is a group of its own;
        //   any other name gives no group, and an entry or a continuation
        //   that follows is stored through a null pointer. Group paths are
        //   built in a buffer of 128 bytes, which a longer path overflows
        //   (the reader aborts);
        // - a line "key:value" sets an entry, its name cut to 127 bytes; a
        //   line without ":" sets the entry of that name to ""; a comment
        //   (";" or "#" first) is an entry without a value, kept once;
        // - a continuation line "+text" appends to the entry set last, which
        //   the reader remembers as an index, across groups (and across files
        //   read before): appending to a comment, which has no value, crashes
        //   it;
        // - getting a value decodes backslash escapes and reads past the end
        //   of one cut short ("\", or "\1" to "\12" at the end): every value
        //   must hold whole escapes only.
        // Everything else (empty lines, "\r" line ends, any name) it takes
        // safely.
        namespace
        {
            const std::size_t kLineBuffer = 1024;
            const std::size_t kNameBuffer = 128;
            const std::size_t kSkippedLines = 3;

            struct Entry
            {
                bool hasValue = false;
                std::string value;
            };

            struct Group
            {
                std::vector<Entry> entries;
                std::unordered_map<std::string, std::size_t> index;
            };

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

            // The value as the toolkit gives it: "\\", "\n", "\r" and "\ooo"
            // (any three bytes after the backslash, the first a digit, taken
            // as octal digits) decoded, any other escape dropped, and cut at
            // a decoded NUL. Escapes must be whole.
            std::string decoded(const std::string& value)
            {
                std::string text;
                text.reserve(value.size());
                for (std::size_t i = 0; i < value.size(); ++i)
                {
                    const char c = value[i];
                    if (c != '\\')
                    {
                        text += c;
                        continue;
                    }
                    const char next = value[i + 1];
                    if (next == '\\' || next == 'n' || next == 'r')
                    {
                        text += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                        ++i;
                    }
                    else if (std::isdigit(static_cast<unsigned char>(next)))
                    {
                        const int code = (next - '0') * 64 + (value[i + 2] - '0') * 8 + (value[i + 3] - '0');
                        const char byte = static_cast<char>(code & 0xff);
                        if (byte == '\0')
                        {
                            break;
                        }
                        text += byte;
                        i += 3;
                    }
                    else
                    {
                        ++i;
                    }
                }
                return text;
            }

            // The toolkit's reader, line by line, as a model.
            class Reader
            {
            public:
                // Takes one piece of the file (its text up to a NUL byte);
                // false when the toolkit's reader would not survive it.
                bool read(const char* piece)
                {
                    switch (piece[0])
                    {
                    case '[':
                    {
                        const std::string name(piece + 1, std::strcspn(piece + 1, "]\n\r"));
                        return openGroup(name);
                    }
                    case '+':
                    {
                        const std::size_t length = std::strcspn(piece + 1, "\n\r");
                        return length == 0 || append(std::string(piece + 1, length));
                    }
                    default:
                    {
                        const std::size_t length = std::strcspn(piece, "\n\r");
                        return length == 0 || set(std::string(piece, length));
                    }
                    }
                }

                // The groups read, by path ("." the root, "./ui" its group "ui").
                const std::unordered_map<std::string, Group>& groups() const
                {
                    return _groups;
                }

            private:
                bool openGroup(const std::string& name)
                {
                    _group = nullptr;
                    if (name == "." || name.compare(0, 2, "./") == 0)
                    {
                        if (name.size() >= kNameBuffer)
                        {
                            return false;
                        }
                        _group = &_groups[name];
                    }
                    return true;
                }

                bool append(const std::string& text)
                {
                    if (!_group)
                    {
                        return false;
                    }
                    // Before any entry is set every group is empty: the
                    // stale index then points past the end of this one too.
                    if (!_lastKnown || _last >= _group->entries.size())
                    {
                        return true;
                    }
                    Entry& entry = _group->entries[_last];
                    if (!entry.hasValue)
                    {
                        return false;
                    }
                    entry.value += text;
                    return true;
                }

                bool set(const std::string& line)
                {
                    if (!_group)
                    {
                        return false;
                    }
                    if (line[0] == ';' || line[0] == '#')
                    {
                        comment(line);
                        return true;
                    }
                    const std::size_t colon = line.find(':');
                    if (colon == std::string::npos)
                    {
                        setEntry(line, std::string());
                    }
                    else
                    {
                        setEntry(line.substr(0, std::min(colon, kNameBuffer - 1)), line.substr(colon + 1));
                    }
                    return true;
                }

                void comment(const std::string& line)
                {
                    if (_group->index.count(line) == 0)
                    {
                        remember(line);
                    }
                }

                void setEntry(const std::string& name, std::string value)
                {
                    const auto found = _group->index.find(name);
                    Entry& entry = found == _group->index.end() ? remember(name) : _group->entries[found->second];
                    if (found != _group->index.end())
                    {
                        _last = found->second;
                    }
                    entry.hasValue = true;
                    entry.value = std::move(value);
                }

                // A new entry without a value, now the one set last.
                Entry& remember(const std::string& name)
                {
                    _last = _group->entries.size();
                    _lastKnown = true;
                    _group->index.emplace(name, _last);
                    _group->entries.emplace_back();
                    return _group->entries.back();
                }

                std::unordered_map<std::string, Group> _groups{ { ".", Group() } };
                Group* _group = &_groups["."];
                std::size_t _last = 0;
                bool _lastKnown = false;
            };
        }

        Reading readText(const std::string& text, const char* group, const char* key, std::size_t size)
        {
            Reading reading;
            Reader reader;
            std::string piece;
            std::size_t pieces = 0;
            for (std::size_t start = 0; start < text.size();)
            {
                // One fgets() of the reader: through the newline, or as much
                // as its buffer holds.
                const std::size_t most = std::min(text.size() - start, kLineBuffer - 1);
                const void* newline = std::memchr(text.data() + start, '\n', most);
                const std::size_t length = newline
                    ? static_cast<const char*>(newline) - (text.data() + start) + 1
                    : most;
                piece.assign(text, start, length);
                start += length;
                if (++pieces > kSkippedLines && !reader.read(piece.c_str()))
                {
                    return reading;
                }
            }
            for (const auto& g : reader.groups())
            {
                for (const Entry& entry : g.second.entries)
                {
                    if (entry.hasValue && !hasWholeEscapes(entry.value))
                    {
                        return reading;
                    }
                }
            }
            reading.safe = true;
            const auto g = reader.groups().find(std::string("./") + group);
            if (g == reader.groups().end() || size == 0)
            {
                return reading;
            }
            const auto e = g->second.index.find(key);
            if (e != g->second.index.end())
            {
                const Entry& entry = g->second.entries[e->second];
                reading.value = decoded(entry.value).substr(0, size - 1);
            }
            return reading;
        }

        bool isSafeText(const std::string& text)
        {
            return readText(text, "", "", 1).safe;
        }
    }

    namespace
    {
        const char* const kFileName = "quindle.prefs";

        void warnIgnored(const std::string& path, const std::string& reason)
        {
            trace::warn << "Preferences ignored: " << path << " " << reason << std::endl;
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
        const prefs::Reading reading = prefs::readText(file.text, group, key, size);
        if (!reading.safe)
        {
            warnIgnored(file.path, "is malformed");
        }
        return reading.value;
    }
}

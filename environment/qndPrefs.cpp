#include "qndPrefs.h"

#include "qndIO.h"
#include "qndPlatform.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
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

            // How far a value is into a backslash escape at its end: "\ooo"
            // takes three more bytes, any other escape one.
            enum Escape : unsigned char
            {
                Whole,
                AfterBackslash,
                TwoToCome,
                OneToCome,
            };

            Escape escapeAfter(Escape state, std::string_view text)
            {
                for (const char c : text)
                {
                    switch (state)
                    {
                    case Whole:
                        state = c == '\\' ? AfterBackslash : Whole;
                        break;
                    case AfterBackslash:
                        state = std::isdigit(static_cast<unsigned char>(c)) ? TwoToCome : Whole;
                        break;
                    case TwoToCome:
                        state = OneToCome;
                        break;
                    case OneToCome:
                        state = Whole;
                        break;
                    }
                }
                return state;
            }

            struct Entry
            {
                std::string_view name;
                bool hasValue = false;
                Escape escape = Whole;
            };

            // A group's entries in the order the reader keeps them, found
            // by name through a table of their hashes (one probe into one
            // array: the reader's own lookup is what makes it slow). Names
            // are views of the file's text.
            class Group
            {
            public:
                static const std::size_t npos = std::string_view::npos;

                // The place of the entry of that name, or npos.
                std::size_t find(std::string_view name) const
                {
                    if (_slots.empty())
                    {
                        return npos;
                    }
                    const std::uint32_t hash = hashOf(name);
                    const std::size_t mask = _slots.size() - 1;
                    for (std::size_t i = hash & mask; _slots[i].place != kEmpty; i = (i + 1) & mask)
                    {
                        if (_slots[i].hash == hash && _entries[_slots[i].place].name == name)
                        {
                            return _slots[i].place;
                        }
                    }
                    return npos;
                }

                // Adds an entry without a value (the name is not there yet);
                // returns its place.
                std::size_t add(std::string_view name)
                {
                    if (2 * (_entries.size() + 1) > _slots.size())
                    {
                        grow();
                    }
                    const std::size_t place = _entries.size();
                    _entries.push_back(Entry{ name });
                    insert(Slot{ hashOf(name), static_cast<std::uint32_t>(place) });
                    return place;
                }

                Entry& operator[](std::size_t place)
                {
                    return _entries[place];
                }

                const std::vector<Entry>& entries() const
                {
                    return _entries;
                }

            private:
                // Half of a name's hash and its place (kEmpty for none), small
                // so that the table stays in the cache.
                struct Slot
                {
                    std::uint32_t hash = 0;
                    std::uint32_t place = kEmpty;
                };
                static const std::uint32_t kEmpty = 0xffffffff;

                static std::uint32_t hashOf(std::string_view name)
                {
                    return static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
                }

                void insert(const Slot& slot)
                {
                    const std::size_t mask = _slots.size() - 1;
                    std::size_t i = slot.hash & mask;
                    while (_slots[i].place != kEmpty)
                    {
                        i = (i + 1) & mask;
                    }
                    _slots[i] = slot;
                }

                void grow()
                {
                    std::vector<Slot> old(std::max<std::size_t>(16, 2 * _slots.size()));
                    old.swap(_slots);
                    for (const Slot& slot : old)
                    {
                        if (slot.place != kEmpty)
                        {
                            insert(slot);
                        }
                    }
                }

                std::vector<Entry> _entries;
                std::vector<Slot> _slots;
            };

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

            // The length of text up to its line end (a CR, an LF or a NUL),
            // or up to a "]" too when asked.
            std::size_t spanUntil(std::string_view text, bool bracket)
            {
                for (std::size_t i = 0; i < text.size(); ++i)
                {
                    const char c = text[i];
                    if (c == '\0' || c == '\n' || c == '\r' || (bracket && c == ']'))
                    {
                        return i;
                    }
                }
                return text.size();
            }

            // The toolkit's reader, piece by piece, as a model; it keeps the
            // value of one entry.
            class Reader
            {
            public:
                Reader(std::string_view wantedGroup, std::string_view wantedKey) :
                    _wanted(&_groups[wantedGroup]),
                    _wantedKey(wantedKey)
                {}

                // Takes one piece of the file; false when the toolkit's
                // reader would not survive it.
                bool read(std::string_view piece)
                {
                    switch (piece[0])
                    {
                    case '[':
                        return openGroup(piece.substr(1, spanUntil(piece.substr(1), true)));
                    case '+':
                    {
                        const std::string_view text = piece.substr(1, spanUntil(piece.substr(1), false));
                        return text.empty() || append(text);
                    }
                    default:
                    {
                        const std::string_view line = piece.substr(0, spanUntil(piece, false));
                        return line.empty() || set(line);
                    }
                    }
                }

                // Whether every value holds whole escapes only.
                bool valuesAreWhole() const
                {
                    for (const auto& g : _groups)
                    {
                        for (const Entry& entry : g.second.entries())
                        {
                            if (entry.hasValue && entry.escape != Whole)
                            {
                                return false;
                            }
                        }
                    }
                    return true;
                }

                // The wanted entry's value as read, undecoded.
                const std::string& wantedValue() const
                {
                    return _wantedValue;
                }

            private:
                bool openGroup(std::string_view name)
                {
                    _group = nullptr;
                    if (name == "." || name.substr(0, 2) == "./")
                    {
                        if (name.size() >= kNameBuffer)
                        {
                            return false;
                        }
                        _group = &_groups[name];
                    }
                    return true;
                }

                bool append(std::string_view text)
                {
                    if (!_group)
                    {
                        return false;
                    }
                    // Before any entry is set every group is empty: the
                    // stale index then points past the end of this one too.
                    if (!_lastKnown || _last >= _group->entries().size())
                    {
                        return true;
                    }
                    Entry& entry = (*_group)[_last];
                    if (!entry.hasValue)
                    {
                        return false;
                    }
                    entry.escape = escapeAfter(entry.escape, text);
                    if (isWanted(_last))
                    {
                        _wantedValue += text;
                    }
                    return true;
                }

                bool set(std::string_view line)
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
                    if (colon == std::string_view::npos)
                    {
                        setEntry(line, std::string_view());
                    }
                    else
                    {
                        setEntry(line.substr(0, std::min(colon, kNameBuffer - 1)), line.substr(colon + 1));
                    }
                    return true;
                }

                void comment(std::string_view line)
                {
                    if (_group->find(line) == Group::npos)
                    {
                        remember(line);
                    }
                }

                void setEntry(std::string_view name, std::string_view value)
                {
                    const std::size_t found = _group->find(name);
                    if (found == Group::npos)
                    {
                        remember(name);
                    }
                    else
                    {
                        _last = found;
                    }
                    Entry& entry = (*_group)[_last];
                    entry.hasValue = true;
                    entry.escape = escapeAfter(Whole, value);
                    if (isWanted(_last))
                    {
                        _wantedValue.assign(value);
                    }
                }

                // A new entry without a value, now the one set last.
                void remember(std::string_view name)
                {
                    _last = _group->add(name);
                    _lastKnown = true;
                    if (_group == _wanted && name == _wantedKey)
                    {
                        _wantedIndex = _last;
                    }
                }

                bool isWanted(std::size_t index) const
                {
                    return _group == _wanted && index == _wantedIndex;
                }

                std::unordered_map<std::string_view, Group> _groups;
                Group* _group = &_groups["."];
                std::size_t _last = 0;
                bool _lastKnown = false;
                Group* _wanted;
                std::string_view _wantedKey;
                std::size_t _wantedIndex = std::string::npos;
                std::string _wantedValue;
            };
        }

        Reading readText(const std::string& text, const char* group, const char* key, std::size_t size)
        {
            Reading reading;
            const std::string wantedGroup = std::string("./") + group;
            Reader reader(wantedGroup, key);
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
                const std::string_view piece(text.data() + start, length);
                start += length;
                if (++pieces > kSkippedLines && !reader.read(piece))
                {
                    return reading;
                }
            }
            if (!reader.valuesAreWhole())
            {
                return reading;
            }
            reading.safe = true;
            if (size > 0)
            {
                reading.value = decoded(reader.wantedValue()).substr(0, size - 1);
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

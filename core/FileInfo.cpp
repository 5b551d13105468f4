#include "tl/FileInfo.h"

#include "Listing.h"

#include "tl/FileSystem.h"
#include "tl/String.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tl
{
    namespace file
    {
        namespace listing
        {
            // What one stat() (links followed) tells of a path.
            struct Status
            {
                bool read = false;
                bool regular = false;
                bool directory = false;
                uint64_t size = 0;
                time_t time = 0;
                int permissions = 0;
            };

            namespace
            {
                Status readStatus(const std::string& path)
                {
                    Status out;
                    struct stat info;
                    if (::stat(path.c_str(), &info) != 0)
                    {
                        return out;
                    }
                    out.read = true;
                    out.regular = S_ISREG(info.st_mode);
                    out.directory = S_ISDIR(info.st_mode);
                    out.size = static_cast<uint64_t>(info.st_size);
                    out.time = info.st_mtime;
                    if (info.st_mode & S_IRUSR)
                    {
                        out.permissions |= static_cast<int>(Permissions::Read);
                    }
                    if (info.st_mode & S_IWUSR)
                    {
                        out.permissions |= static_cast<int>(Permissions::Write);
                    }
                    if (info.st_mode & S_IXUSR)
                    {
                        out.permissions |= static_cast<int>(Permissions::Exec);
                    }
                    return out;
                }
            }
        }

        FileInfo::FileInfo(const Path& path) :
            _path(path)
        {
            _stat();
        }

        bool FileInfo::_stat()
        {
            return _setStatus(listing::readStatus(_path.get()));
        }

        bool FileInfo::_setStatus(const listing::Status& status)
        {
            if (!status.read)
            {
                return false;
            }
            _exists = true;
            if (status.directory)
            {
                _type = Type::Directory;
            }
            _size = status.size;
            _time = status.time;
            _permissions |= status.permissions;
            return true;
        }

        void FileInfo::sequence(const FileInfo& other)
        {
            if (_path.addSeq(other._path))
            {
                _addMember(other);
            }
        }

        void FileInfo::_addMember(const FileInfo& other)
        {
            _size += other._size;
            // What one can do with the whole sequence is what one can do
            // with every member of it.
            _permissions &= other._permissions;
            _time = std::max(_time, other._time);
        }

        bool ListOptions::operator == (const ListOptions& other) const
        {
            return sort == other.sort &&
                sortReverse == other.sortReverse &&
                sortDirectoriesFirst == other.sortDirectoriesFirst &&
                dotDirs == other.dotDirs &&
                hidden == other.hidden &&
                seq == other.seq &&
                seqExts == other.seqExts &&
                seqNegative == other.seqNegative &&
                seqMaxDigits == other.seqMaxDigits;
        }

        bool ListOptions::operator != (const ListOptions& other) const
        {
            return !(*this == other);
        }

        bool listFilter(const std::string& fileName, const ListOptions& options)
        {
            if (!options.dotDirs && (fileName == "." || fileName == ".."))
            {
                return true;
            }
            if (!options.hidden)
            {
                return !fileName.empty() && fileName[0] == '.';
            }
            return false;
        }

        namespace listing
        {
            // Adds the entries of one folder to a list, folding the numbered
            // files into the entries of their sequences. The merged runs go
            // back into the entries' paths in finish().
            //
            // Only a regular file (links followed) is a frame: it alone joins
            // or heads a sequence. An entry that cannot be read, a pipe or a
            // device is listed on its own.
            class Lister
            {
            public:
                Lister(std::vector<FileInfo>& out, const ListOptions& options) :
                    _out(out),
                    _options(options)
                {
                    // Names are parsed with negative numbers on, whatever
                    // the options say; without grouping no name has a number.
                    _pathOptions.seqMaxDigits = options.seq ? options.seqMaxDigits : 0;
                    _merges.resize(_out.size());
                    // Whether the entries given are regular files is asked
                    // only when a file of their sequence comes.
                    _frames.assign(_out.size(), Frame::Unknown);
                    for (size_t i = 0; i < _out.size(); ++i)
                    {
                        _index(i);
                    }
                }

                void add(const std::string& path, const std::string& fileName)
                {
                    add(path, fileName, readStatus(appendSeparator(path) + fileName));
                }

                //! With the status of the entry read already.
                void add(const std::string& path, const std::string& fileName, const Status& status)
                {
                    FileInfo info;
                    info._path = Path(path, fileName, _pathOptions);
                    info._setStatus(status);
                    const bool frame = status.regular && _isCandidate(info);
                    if (frame)
                    {
                        const bool folded = listing::fold(
                            _seqIndex,
                            info.getPath(),
                            [this, &info](size_t i)
                            {
                                if (!_isFrame(i) || !_merges[i].add(_out[i]._path, info._path))
                                {
                                    return false;
                                }
                                _out[i]._addMember(info);
                                return true;
                            });
                        if (folded)
                        {
                            return;
                        }
                    }
                    _out.push_back(std::move(info));
                    _merges.emplace_back();
                    _frames.push_back(frame ? Frame::Yes : Frame::No);
                    _index(_out.size() - 1);
                }

                void finish()
                {
                    for (size_t i = 0; i < _merges.size(); ++i)
                    {
                        _merges[i].finish(_out[i]._path);
                    }
                }

            private:
                enum class Frame { Unknown, No, Yes };

                bool _isCandidate(const FileInfo& info) const
                {
                    if (!_options.seq ||
                        info.getType() == Type::Directory ||
                        !listing::isGroupable(info.getPath()))
                    {
                        return false;
                    }
                    return _options.seqExts.empty() ||
                        _options.seqExts.count(string::toLower(info.getPath().getExtension())) > 0;
                }

                bool _isFrame(size_t i)
                {
                    if (Frame::Unknown == _frames[i])
                    {
                        // An entry given that holds several frames is a
                        // sequence already (and may be named after a frame
                        // that is no file of its own).
                        const auto& frames = _out[i].getPath().getFrames();
                        const bool several = frames && frames->min != frames->max;
                        const bool regular = several || readStatus(_out[i].getPath().get()).regular;
                        _frames[i] = regular ? Frame::Yes : Frame::No;
                    }
                    return Frame::Yes == _frames[i];
                }

                // Files with a frame number that exist may take members; a
                // folder or an entry that cannot be read never does.
                void _index(size_t i)
                {
                    const FileInfo& info = _out[i];
                    if (info.exists() &&
                        info.getType() != Type::Directory &&
                        _frames[i] != Frame::No &&
                        listing::isGroupable(info.getPath()))
                    {
                        _seqIndex.add(info.getPath(), i);
                    }
                }

                std::vector<FileInfo>& _out;
                const ListOptions& _options;
                PathOptions _pathOptions;
                listing::SeqIndex _seqIndex;
                std::vector<listing::SeqMerge> _merges;
                std::vector<Frame> _frames;
            };

            namespace
            {
                // The entries of a folder as scandir() gives them, released
                // together.
                class Names
                {
                public:
                    explicit Names(const std::string& path) :
                        _count(::scandir(path.empty() ? "." : path.c_str(), &_names, nullptr, nullptr))
                    {}
                    ~Names()
                    {
                        for (int i = 0; i < _count; ++i)
                        {
                            ::free(_names[i]);
                        }
                        ::free(_names);
                    }
                    Names(const Names&) = delete;
                    Names& operator=(const Names&) = delete;

                    //! Negative when the folder could not be read.
                    int count() const { return _count; }
                    const struct dirent* operator[](int i) const { return _names[i]; }

                private:
                    struct dirent** _names = nullptr;
                    int _count = 0;
                };

                struct Entry
                {
                    const struct dirent* name;
                    Status status;
                };

                struct Chunked
                {
                    uint64_t key;
                    const char* name;
                    size_t entry;
                };

                // Eight bytes of the name from `depth` on, the first highest,
                // zeros past its end: comparing them compares as strcmp().
                uint64_t chunk(const char* name, size_t depth)
                {
                    uint64_t out = 0;
                    for (int i = 0; i < 8; ++i)
                    {
                        const unsigned char c = static_cast<unsigned char>(name[depth + i]);
                        if (!c)
                        {
                            break;
                        }
                        out |= static_cast<uint64_t>(c) << (56 - 8 * i);
                    }
                    return out;
                }

                // Sorts by eight bytes at a time, and each run of names that
                // share them by the next eight. Comparing whole names at
                // random costs a cache miss each in a large folder; this
                // reads each name a few times, in order. Names are unique, so
                // no run goes on past the end of its names.
                void sortBytewise(Chunked* first, Chunked* last, size_t depth)
                {
                    for (Chunked* i = first; i != last; ++i)
                    {
                        i->key = chunk(i->name, depth);
                    }
                    std::sort(first, last, [](const Chunked& a, const Chunked& b) { return a.key < b.key; });
                    for (Chunked* run = first; run != last;)
                    {
                        Chunked* end = run + 1;
                        while (end != last && end->key == run->key)
                        {
                            ++end;
                        }
                        if (end - run > 1 && (run->key & 0xff) != 0)
                        {
                            sortBytewise(run, end, depth + 8);
                        }
                        run = end;
                    }
                }

                // The order of the entries by alphasort(), as scandir() with
                // it would give them.
                std::vector<size_t> alphasortOrder(const std::vector<Entry>& entries)
                {
                    std::vector<size_t> out;
                    out.reserve(entries.size());
                    if (bytewiseCollation())
                    {
                        std::vector<Chunked> chunked;
                        chunked.reserve(entries.size());
                        for (size_t i = 0; i < entries.size(); ++i)
                        {
                            chunked.push_back({ 0, entries[i].name->d_name, i });
                        }
                        sortBytewise(chunked.data(), chunked.data() + chunked.size(), 0);
                        for (const auto& i : chunked)
                        {
                            out.push_back(i.entry);
                        }
                        return out;
                    }
                    for (size_t i = 0; i < entries.size(); ++i)
                    {
                        out.push_back(i);
                    }
                    std::stable_sort(
                        out.begin(),
                        out.end(),
                        [&entries](size_t a, size_t b)
                        {
                            const struct dirent* x = entries[a].name;
                            const struct dirent* y = entries[b].name;
                            return alphasort(&x, &y) < 0;
                        });
                    return out;
                }

                // The kept names in alphasort() order. Their statuses are read
                // before, in the folder's own order, which the file system
                // answers fastest.
                void read(const std::string& path, Lister& lister, const ListOptions& options)
                {
                    const Names names(path);
                    std::vector<Entry> entries;
                    entries.reserve(std::max(names.count(), 0));
                    const std::string directory = appendSeparator(path);
                    for (int i = 0; i < names.count(); ++i)
                    {
                        if (!listFilter(names[i]->d_name, options))
                        {
                            entries.push_back({ names[i], readStatus(directory + names[i]->d_name) });
                        }
                    }
                    for (size_t i : alphasortOrder(entries))
                    {
                        lister.add(path, entries[i].name->d_name, entries[i].status);
                    }
                }
            }
        }

        void listSequence(
            const std::string& path,
            const std::string& fileName,
            std::vector<FileInfo>& out,
            const ListOptions& options)
        {
            listing::Lister lister(out, options);
            lister.add(path, fileName);
            lister.finish();
        }

        void _list(const std::string& path, std::vector<FileInfo>& out, const ListOptions& options)
        {
            listing::Lister lister(out, options);
            listing::read(path, lister, options);
            lister.finish();
        }

        void list(const std::string& path, std::vector<FileInfo>& out, const ListOptions& options)
        {
            out.clear();
            _list(path, out, options);

            const auto isDir = [](const FileInfo& info) { return info.getType() == Type::Directory; };
            const bool reverse = options.sortReverse;
            const bool directoriesFirst = options.sortDirectoriesFirst;
            const auto sortBy = [&](auto key) { listing::sortBy(out, key, reverse, directoriesFirst, isDir); };
            switch (options.sort)
            {
            case ListSort::Name:
                // Views into the entries' own texts, which stay put while the
                // order is worked out.
                sortBy([](const FileInfo& info) { return std::string_view(info.getPath().get()); });
                break;
            case ListSort::Extension:
                sortBy([](const FileInfo& info) { return info.getPath().getExtension(); });
                break;
            case ListSort::Size:
                sortBy([](const FileInfo& info) { return info.getSize(); });
                break;
            case ListSort::Time:
                sortBy([](const FileInfo& info) { return info.getTime(); });
                break;
            default:
                listing::sort(out, static_cast<const std::vector<int>*>(nullptr), reverse, directoriesFirst, isDir);
                break;
            }
        }
    }
}

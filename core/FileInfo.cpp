#include "tl/FileInfo.h"

#include "Listing.h"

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
        FileInfo::FileInfo(const Path& path) :
            _path(path)
        {
            _stat();
        }

        bool FileInfo::_stat()
        {
            bool regular = false;
            return _stat(regular);
        }

        bool FileInfo::_stat(bool& regular)
        {
            struct stat info;
            if (::stat(_path.get().c_str(), &info) != 0)
            {
                return false;
            }
            regular = S_ISREG(info.st_mode);
            _exists = true;
            if (S_ISDIR(info.st_mode))
            {
                _type = Type::Directory;
            }
            _size = static_cast<uint64_t>(info.st_size);
            _time = info.st_mtime;
            if (info.st_mode & S_IRUSR)
            {
                _permissions |= static_cast<int>(Permissions::Read);
            }
            if (info.st_mode & S_IWUSR)
            {
                _permissions |= static_cast<int>(Permissions::Write);
            }
            if (info.st_mode & S_IXUSR)
            {
                _permissions |= static_cast<int>(Permissions::Exec);
            }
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
            namespace
            {
                bool isRegularFile(const Path& path)
                {
                    struct stat info;
                    return ::stat(path.get().c_str(), &info) == 0 && S_ISREG(info.st_mode);
                }
            }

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
                    FileInfo info;
                    info._path = Path(path, fileName, _pathOptions);
                    bool regular = false;
                    info._stat(regular);
                    const bool frame = regular && _isCandidate(info);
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
                        _frames[i] = isRegularFile(_out[i].getPath()) ? Frame::Yes : Frame::No;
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

            static void read(const std::string& path, Lister& lister, const ListOptions& options)
            {
                struct dirent** names = nullptr;
                const int count = ::scandir(path.empty() ? "." : path.c_str(), &names, nullptr, alphasort);
                if (count < 0)
                {
                    return;
                }
                for (int i = 0; i < count; ++i)
                {
                    const std::string fileName = names[i]->d_name;
                    ::free(names[i]);
                    names[i] = nullptr;
                    if (!listFilter(fileName, options))
                    {
                        try
                        {
                            lister.add(path, fileName);
                        }
                        catch (...)
                        {
                            for (int j = i + 1; j < count; ++j)
                            {
                                ::free(names[j]);
                            }
                            ::free(names);
                            throw;
                        }
                    }
                }
                ::free(names);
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

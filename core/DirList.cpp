/*
 * Lists one folder, without descending into its subfolders, as sorted entries in which the files
 * of a numbered sequence can share one entry. dirList() has walk() filter the names, read each
 * status and either fold a file into an earlier entry or append a new one; it then finishes the
 * merges and sorts. The entries and their merges are parallel vectors, and the sequence index
 * refers to entries by position, so nothing may be reordered or removed before the merges are
 * finished. The options can also be compared and carried through JSON.
 */
#include "tl/DirList.h"

#include "Listing.h"

#include "tl/FileSystem.h"
#include "tl/Json.h"
#include "tl/String.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <system_error>
#include <type_traits>

namespace tl
{
    namespace file
    {
        // Covers the same ten options as to_json() and from_json(); a new option belongs in all
        // three, or two differing sets would compare equal or lose a value when stored.
        bool DirListOptions::operator == (const DirListOptions& other) const
        {
            return sort == other.sort &&
                sortReverse == other.sortReverse &&
                filter == other.filter &&
                filterFiles == other.filterFiles &&
                filterExt == other.filterExt &&
                seq == other.seq &&
                seqExts == other.seqExts &&
                seqNegative == other.seqNegative &&
                seqMaxDigits == other.seqMaxDigits &&
                hidden == other.hidden;
        }

        bool DirListOptions::operator != (const DirListOptions& other) const
        {
            return !(*this == other);
        }

        void to_json(nlohmann::json& json, const DirListOptions& value)
        {
            json["Sort"] = getLabel(value.sort);
            json["SortReverse"] = value.sortReverse;
            json["Filter"] = value.filter;
            json["FilterFiles"] = value.filterFiles;
            json["FilterExt"] = value.filterExt;
            json["Seq"] = value.seq;
            json["SeqExts"] = value.seqExts;
            json["SeqNegative"] = value.seqNegative;
            json["SeqMaxDigits"] = static_cast<uint64_t>(value.seqMaxDigits);
            json["Hidden"] = value.hidden;
        }

        // A missing key makes at() throw. The fields are assigned one by one, so those read before
        // the failure keep their new values and the caller is left with a mixture.
        void from_json(const nlohmann::json& json, DirListOptions& value)
        {
            // An unknown sort label keeps the key that was there.
            from_string(json.at("Sort").get<std::string>(), value.sort);
            json.at("SortReverse").get_to(value.sortReverse);
            json.at("Filter").get_to(value.filter);
            json.at("FilterFiles").get_to(value.filterFiles);
            json.at("FilterExt").get_to(value.filterExt);
            json.at("Seq").get_to(value.seq);
            json.at("SeqExts").get_to(value.seqExts);
            json.at("SeqNegative").get_to(value.seqNegative);
            value.seqMaxDigits = tl::json::getInteger<size_t>(json.at("SeqMaxDigits"));
            json.at("Hidden").get_to(value.hidden);
        }

        bool DirEntry::operator == (const DirEntry& other) const
        {
            // The frames are compared besides the path text, so two entries still differ when
            // nothing but their frames does.
            return path.get() == other.path.get() &&
                path.getFrames() == other.path.getFrames() &&
                isDir == other.isDir &&
                size == other.size &&
                time == other.time;
        }

        bool DirEntry::operator != (const DirEntry& other) const
        {
            return !(*this == other);
        }

        namespace
        {
            // The file-system clock counts from its own epoch; the distance to
            // the system clock's is a whole number of seconds, so reading both
            // clocks once and rounding finds it exactly.
            int64_t fileClockOffset()
            {
                using namespace std::chrono;
                using FileDuration = std::filesystem::file_time_type::duration;
                // The two clocks are read a moment apart and in either order, so the raw
                // difference is slightly off in either direction: -100.000002 s and -99.999998 s
                // both round to -100. Being static, it is worked out once.
                static const int64_t offset = round<seconds>(
                    std::filesystem::file_time_type::clock::now().time_since_epoch() -
                    duration_cast<FileDuration>(system_clock::now().time_since_epoch())).count();
                return offset;
            }

            // File systems store times far beyond the three centuries or so
            // that a 64-bit count of nanoseconds reaches either side of the
            // clock's epoch: the time is shifted in whole seconds first, and
            // one out of reach becomes the nearest limit.
            std::filesystem::file_time_type toFileTime(const struct timespec& time)
            {
                using FileTime = std::filesystem::file_time_type;
                // The arithmetic below produces nanoseconds; with another tick length the results
                // would be wrong without any error, so the build stops instead.
                static_assert(std::is_same<FileTime::period, std::nano>::value, "file times count nanoseconds");
                using Limits = std::numeric_limits<int64_t>;
                constexpr int64_t perSecond = 1000000000;
                const int64_t offset = fileClockOffset();
                const int64_t nanos = time.tv_nsec;
                int64_t seconds = static_cast<int64_t>(time.tv_sec);
                // The range is tested before adding because signed overflow is undefined. A
                // positive offset can only pass the upper limit and a negative one the lower, so
                // each sign needs one test.
                if (offset > 0 && seconds > Limits::max() - offset)
                {
                    return FileTime::max();
                }
                if (offset < 0 && seconds < Limits::min() - offset)
                {
                    return FileTime::min();
                }
                seconds += offset;
                if (seconds >= 0)
                {
                    // The largest count is 9223372036854775807, so second 9223372036 still fits
                    // with up to 854775807 nanoseconds; with more, the bound drops to 9223372035
                    // and the time becomes the maximum.
                    if (seconds > (Limits::max() - nanos) / perSecond)
                    {
                        return FileTime::max();
                    }
                    return FileTime(FileTime::duration(seconds * perSecond + nanos));
                }
                // Counted back from the next whole second, so that no step
                // leaves the range while the result is in it. (Division
                // truncates toward zero, which rounds a negative bound up.)
                const int64_t next = seconds + 1;
                // tv_nsec counts forward even before the epoch: -2 s with 250000000 ns means -1.75
                // s. Here next is -1 and back is 750000000, which gives -1750000000.
                const int64_t back = perSecond - nanos;
                if (next < (Limits::min() + back) / perSecond)
                {
                    return FileTime::min();
                }
                // Multiplying the original second could overflow although the result fits:
                // -9223372037 s with 500000000 ns is out of range as a product, but from next =
                // -9223372036 the result is -9223372036500000000.
                return FileTime(FileTime::duration(next * perSecond - back));
            }

            // What one status read (links followed) tells of an entry; empty
            // when the entry cannot be listed: it cannot be read (a dangling
            // link, gone meanwhile, no permission) or it is neither a folder
            // nor a regular file and so has no size.
            struct Status
            {
                bool ok = false;
                bool isDir = false;
                uint64_t size = 0;
                std::filesystem::file_time_type time;
            };

            Status readStatus(const std::filesystem::path& path)
            {
                Status out;
                struct stat info;
                if (::stat(path.c_str(), &info) != 0)
                {
                    return out;
                }
                out.isDir = S_ISDIR(info.st_mode);
                if (!out.isDir && !S_ISREG(info.st_mode))
                {
                    return out;
                }
                out.ok = true;
                // A folder counts as 0 bytes, whatever size the file system reports for the
                // directory itself, so folders tie when sorted by size.
                out.size = out.isDir ? 0 : static_cast<uint64_t>(info.st_size);
                out.time = toFileTime(info.st_mtim);
                return out;
            }

            void walk(
                const std::filesystem::path& folder,
                const DirListOptions& options,
                std::vector<DirEntry>& out,
                std::vector<listing::SeqMerge>& merges)
            {
                // Sequence detection happens while a Path is parsed, so these limits must be set
                // before the first one is built.
                PathOptions pathOptions;
                pathOptions.seqNegative = options.seqNegative;
                pathOptions.seqMaxDigits = options.seqMaxDigits;
                listing::SeqIndex seqIndex;

                std::error_code ec;
                const std::filesystem::directory_iterator end;
                // The error_code forms do not throw for file system errors: a folder that cannot
                // be opened gives an empty list, and a failed step ends the walk with the entries
                // found so far.
                for (std::filesystem::directory_iterator i(folder, ec); !ec && i != end; i.increment(ec))
                {
                    const std::filesystem::path& entryPath = i->path();
                    Path path(fromFileSystem(entryPath), pathOptions);
                    const std::string fileName = fromFileSystem(entryPath.filename());

                    // The tests that need no status first: they drop most
                    // names of a filtered folder without a system call.
                    if (!options.hidden && !fileName.empty() && fileName[0] == '.')
                    {
                        continue;
                    }
                    // Matches anywhere in the name and applies to folders as well, unlike the
                    // extension test below.
                    if (!options.filter.empty() &&
                        !string::contains(fileName, options.filter, string::Compare::CaseInsensitive))
                    {
                        continue;
                    }
                    const Status status = readStatus(entryPath);
                    if (!status.ok)
                    {
                        continue;
                    }
                    // Has to wait for the status, since folders are exempt from the extension
                    // filter and the name alone does not tell a folder from a file.
                    if (!status.isDir && !path.testExt(options.filterExt))
                    {
                        continue;
                    }
                    // With filterFiles set it is the files that are dropped, leaving a list of
                    // folders.
                    if (options.filterFiles && !status.isDir)
                    {
                        continue;
                    }

                    // A folder neither joins a sequence nor takes a file
                    // into it, and a name with a wildcard stays a file.
                    const bool groupable = !status.isDir && listing::isGroupable(path);
                    if (groupable && options.seq && path.testExt(options.seqExts))
                    {
                        const bool folded = listing::fold(
                            seqIndex,
                            path,
                            [&out, &merges, &path, &status](size_t k)
                            {
                                DirEntry& entry = out[k];
                                // The merge decides first: a refused file must not add to the size
                                // or time of an entry it is not part of. Three accepted files of
                                // 10 bytes end as one entry of 30 bytes with the newest of their
                                // times.
                                if (!merges[k].add(entry.path, path))
                                {
                                    return false;
                                }
                                entry.size += status.size;
                                entry.time = std::max(entry.time, status.time);
                                return true;
                            });
                        // A folded file lives on in the earlier entry, so it gets none of its own.
                        if (folded)
                        {
                            continue;
                        }
                    }
                    DirEntry entry;
                    // The move must come after fold(), which still reads path; from here on the
                    // path is reached through out.back().
                    entry.path = std::move(path);
                    entry.isDir = status.isDir;
                    entry.size = status.size;
                    entry.time = status.time;
                    out.push_back(std::move(entry));
                    // Every entry gets a merge, folders included, so that merges[k] always belongs
                    // to out[k].
                    merges.emplace_back();
                    if (groupable)
                    {
                        seqIndex.add(out.back().path, out.size() - 1);
                    }
                }
            }
        }

        std::vector<DirEntry> dirList(const std::filesystem::path& path, const DirListOptions& options)
        {
            // Both vectors are declared outside the try block so that they survive an exception in
            // walk().
            std::vector<DirEntry> out;
            std::vector<listing::SeqMerge> merges;
            try
            {
                walk(path, options, out, merges);
            }
            catch (const std::exception&)
            {
                // What was gathered before the failure is still listed.
            }
            // This must precede sorting, which moves the entries but not the merges. The double
            // bound covers an exception between the two appends, which leaves one entry without a
            // merge.
            for (size_t i = 0; i < merges.size() && i < out.size(); ++i)
            {
                merges[i].finish(out[i].path);
            }

            const auto isDir = [](const DirEntry& entry) { return entry.isDir; };
            // Each key below is a lambda of its own type, hence the auto parameter; direction and
            // folder test are set once for all of them.
            const auto sortBy = [&](auto key) { listing::sortBy(out, key, options.sortReverse, true, isDir); };
            switch (options.sort)
            {
            case DirListSort::Name:
                sortBy([](const DirEntry& entry) { return entry.path.getFileName(false); });
                break;
            case DirListSort::Extension:
                sortBy([](const DirEntry& entry) { return entry.path.getExtension(); });
                break;
            case DirListSort::Size:
                sortBy([](const DirEntry& entry) { return entry.size; });
                break;
            case DirListSort::Time:
                sortBy([](const DirEntry& entry) { return entry.time; });
                break;
            default:
                // Without a key, the cast merely gives the null pointer a concrete type.
                // options.sortReverse is not consulted for this order.
                listing::sort(out, static_cast<const std::vector<int>*>(nullptr), false, true, isDir);
                break;
            }
            return out;
        }
    }
}

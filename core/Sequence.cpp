#include "tl/Sequence.h"

#include "Listing.h"

#include "tl/FileSystem.h"

#include <filesystem>
#include <system_error>

namespace tl
{
    namespace file
    {
        namespace
        {
            // The folder that holds the path's siblings. It comes from the
            // directory part alone, so that a protocol ("file://") or a
            // request ("?x=/b") never redirects the search.
            std::filesystem::path getFolder(const Path& path)
            {
                const std::string directory = path.getDirectory();
                return directory.empty() ?
                    std::filesystem::current_path() :
                    std::filesystem::absolute(toFileSystem(directory));
            }

            // Found with a known status; a file found here simply lists nothing.
            bool folderFound(const std::filesystem::path& folder)
            {
                std::error_code ec;
                const auto status = std::filesystem::status(folder, ec);
                return !ec && status.type() != std::filesystem::file_type::not_found;
            }

            // Calls `visit` with each entry of the folder that has a frame
            // number and is a regular file (links followed), as a path parsed
            // with the options and with the given prefix in front of its
            // name. Stops at the first error of the iteration; an entry whose
            // status cannot be read is skipped.
            template <typename Visit>
            void forEachFile(
                const std::filesystem::path& folder,
                const std::string& prefix,
                const PathOptions& options,
                Visit visit)
            {
                std::error_code ec;
                const std::filesystem::directory_iterator end;
                for (std::filesystem::directory_iterator i(folder, ec); !ec && i != end; i.increment(ec))
                {
                    const Path candidate(prefix + fromFileSystem(i->path().filename()), options);
                    // A name with a wildcard on disk is an ordinary file.
                    if (!listing::isGroupable(candidate))
                    {
                        continue;
                    }
                    std::error_code statusError;
                    const auto status = std::filesystem::status(i->path(), statusError);
                    if (!statusError && status.type() == std::filesystem::file_type::regular)
                    {
                        visit(candidate);
                    }
                }
            }
        }

        std::vector<FrameSeq> findSeq(const Path& path, const PathOptions& options)
        {
            if (path.getNumber().empty())
            {
                return {};
            }
            const std::filesystem::path folder = getFolder(path);
            if (!folderFound(folder))
            {
                return {};
            }
            std::vector<int64_t> frames;
            forEachFile(
                folder,
                path.getProtocol() + path.getDirectory(),
                options,
                [&path, &frames](const Path& candidate)
                {
                    if (path.sequence(candidate) && candidate.getFrames())
                    {
                        frames.push_back(candidate.getFrames()->min);
                    }
                });
            return toFrameSeq(frames);
        }

        Path expandSeq(const Path& path, const PathOptions& options)
        {
            Path out = path;
            const auto& frames = out.getFrames();
            const bool oneFrame = !frames || frames->min == frames->max;
            if (!out.hasSeqWildcard() && (out.getNumber().empty() || !oneFrame))
            {
                return out;
            }
            const std::filesystem::path folder = getFolder(path);
            if (!folderFound(folder))
            {
                return out;
            }
            bool found = false;
            listing::SeqMerge merge;
            forEachFile(
                folder,
                path.getProtocol() + path.getDirectory(),
                options,
                [&out, &found, &merge](const Path& candidate)
                {
                    // The first member met fixes the text and the options;
                    // later ones are judged against that file.
                    if (!found)
                    {
                        if (!out.sequence(candidate))
                        {
                            return;
                        }
                        out = candidate;
                        found = true;
                    }
                    merge.add(out, candidate);
                });
            merge.finish(out);
            out.normalizeSeq();
            return out;
        }
    }
}

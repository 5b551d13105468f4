#pragma once

#include "tl/FileEnums.h"
#include "tl/Path.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Listing of one folder as entries, with filters, sequence grouping and
// sorting; folders always come first.
namespace tl
{
    namespace file
    {
        struct DirListOptions
        {
            DirListSort sort = DirListSort::Name;
            bool sortReverse = false;
            //! Text the name must contain, case ignored.
            std::string filter;
            //! Only folders are listed.
            bool filterFiles = false;
            //! Lower case with the dot (".exr"); empty lets every file pass.
            std::vector<std::string> filterExt;
            bool seq = true;
            //! Lower case with the dot; empty means every extension.
            std::vector<std::string> seqExts;
            //! Parse options of the entries' paths.
            bool seqNegative = true;
            size_t seqMaxDigits = 9;
            bool hidden = false;

            bool operator == (const DirListOptions&) const;
            bool operator != (const DirListOptions&) const;
        };

        void to_json(nlohmann::json&, const DirListOptions&);
        void from_json(const nlohmann::json&, DirListOptions&);

        struct DirEntry
        {
            //! For a sequence, the first member met, with the frames of all.
            Path path;
            bool isDir = false;
            //! 0 for a folder; the sum over a sequence's members.
            uint64_t size = 0;
            //! The latest over a sequence's members.
            std::filesystem::file_time_type time;

            //! Compares the path texts and frame ranges, not the runs.
            bool operator == (const DirEntry&) const;
            bool operator != (const DirEntry&) const;
        };

        //! The entries of one folder, without recursion. No file-system
        //! failure reaches the caller: a folder that cannot be read gives an
        //! empty list, and an entry that cannot be read is left out.
        std::vector<DirEntry> dirList(const std::filesystem::path&, const DirListOptions&);
    }
}

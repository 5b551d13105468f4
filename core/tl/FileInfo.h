#pragma once

#include "tl/FileEnums.h"
#include "tl/Path.h"

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

// What the file system tells of a path, and the listing of one folder with
// numbered files folded into one entry per sequence.
namespace tl
{
    namespace file
    {
        //! The owner's rights, as bits of FileInfo::getPermissions().
        enum class Permissions : int
        {
            Read = 1,
            Write = 2,
            Exec = 4
        };

        namespace listing
        {
            class Lister;
            struct Status;
        }

        class FileInfo
        {
        public:
            FileInfo() = default;

            //! Reads the file system for the path (links followed); when
            //! nothing can be read the record keeps its empty values.
            explicit FileInfo(const Path&);

            const Path& getPath() const { return _path; }
            bool exists() const { return _exists; }
            Type getType() const { return _type; }
            uint64_t getSize() const { return _size; }
            //! Bits of Permissions.
            int getPermissions() const { return _permissions; }
            time_t getTime() const { return _time; }

            //! Folds another member of this entry's sequence into it: sizes
            //! add up, the rights are those every member has, the time is
            //! the latest. Nothing changes for a path of another sequence.
            void sequence(const FileInfo&);

        private:
            bool _stat();
            // What _stat() keeps of a status read; false when none could be.
            bool _setStatus(const listing::Status&);
            // What a member adds once its path has been merged in.
            void _addMember(const FileInfo&);

            // The listing merges runs aside (see Listing.h), so that folding
            // costs the same however many runs a sequence has gathered.
            friend class listing::Lister;

            Path _path;
            bool _exists = false;
            Type _type = Type::File;
            uint64_t _size = 0;
            int _permissions = 0;
            time_t _time = 0;
        };

        struct ListOptions
        {
            ListSort sort = ListSort::Name;
            bool sortReverse = false;
            bool sortDirectoriesFirst = true;
            bool dotDirs = false;
            bool hidden = false;
            bool seq = true;
            //! Lower case with the dot (".exr"); empty means every extension.
            std::set<std::string> seqExts;
            //! Compared, not read: names are parsed with negative numbers on.
            bool seqNegative = false;
            size_t seqMaxDigits = 9;

            bool operator == (const ListOptions&) const;
            bool operator != (const ListOptions&) const;
        };

        //! True when the name is to be left out of a listing.
        bool listFilter(const std::string& fileName, const ListOptions&);

        //! Adds one entry of the folder to the list, either as a new element
        //! or folded into the element that holds its sequence.
        void listSequence(
            const std::string& path,
            const std::string& fileName,
            std::vector<FileInfo>&,
            const ListOptions&);

        //! Reads the folder in its sorted reading order and feeds each kept
        //! name to the list; the vector is not cleared and not sorted.
        void _list(const std::string& path, std::vector<FileInfo>&, const ListOptions&);

        //! Lists a folder ("" is the current one) into the vector, which is
        //! cleared first. A folder that cannot be read gives an empty list.
        void list(
            const std::string& path,
            std::vector<FileInfo>&,
            const ListOptions& = ListOptions());
    }
}

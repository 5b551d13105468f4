#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The enumerations of the file utilities and their label families. Labels are
// matched whole and case-insensitively.
namespace tl
{
    namespace file
    {
        //! Kind of a listed entry.
        enum class Type : int32_t
        {
            File = 0,
            Directory = 1
        };

        std::vector<Type> getTypeEnums();
        std::vector<std::string> getTypeLabels();
        std::string getLabel(Type);
        std::string to_string(Type);
        bool from_string(const std::string&, Type&);
        std::ostream& operator<<(std::ostream&, Type);
        std::istream& operator>>(std::istream&, Type&);
        void to_json(nlohmann::json&, Type);
        void from_json(const nlohmann::json&, Type&);

        //! Sort key of file listings.
        enum class ListSort : int32_t
        {
            Name = 0,
            Extension = 1,
            Size = 2,
            Time = 3
        };

        std::vector<ListSort> getListSortEnums();
        std::vector<std::string> getListSortLabels();
        std::string getLabel(ListSort);
        std::string to_string(ListSort);
        bool from_string(const std::string&, ListSort&);
        std::ostream& operator<<(std::ostream&, ListSort);
        std::istream& operator>>(std::istream&, ListSort&);
        void to_json(nlohmann::json&, ListSort);
        void from_json(const nlohmann::json&, ListSort&);

        //! Sort key of directory listings (no stream or JSON forms: the
        //! listing options write and read the label themselves).
        enum class DirListSort : int32_t
        {
            Name = 0,
            Extension = 1,
            Size = 2,
            Time = 3
        };

        std::vector<DirListSort> getDirListSortEnums();
        std::vector<std::string> getDirListSortLabels();
        std::string getLabel(DirListSort);
        std::string to_string(DirListSort);
        bool from_string(const std::string&, DirListSort&);

        //! The user's standard folders.
        enum class UserPath : int32_t
        {
            Home = 0,
            Desktop = 1,
            Documents = 2,
            Downloads = 3
        };

        std::vector<UserPath> getUserPathEnums();
        std::vector<std::string> getUserPathLabels();
        std::string getLabel(UserPath);
        std::string to_string(UserPath);
        bool from_string(const std::string&, UserPath&);
    }
}

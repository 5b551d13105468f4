/*
 * Converts four enums to and from text, with one label list for each enum behind its printing and
 * parsing. The length of that list also decides how many values the matching get...Enums()
 * returns, so labels and enumerators have to be kept in step. Type and ListSort go through streams
 * and JSON as well, with the same labels.
 */
#include "tl/FileEnums.h"

#include "tl/Enum.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace tl
{
    namespace file
    {
        namespace
        {
            // Casts 0 to count - 1 to the enum, so the enumerators must be numbered from zero
            // without gaps. A count of 2 gives the values 0 and 1, a count of 0 an empty vector.
            template <typename E>
            std::vector<E> enumsOf(size_t count)
            {
                std::vector<E> out;
                for (size_t i = 0; i < count; ++i)
                {
                    out.push_back(static_cast<E>(i));
                }
                return out;
            }

            // The string is taken out of the JSON before parseLabel() runs, so a JSON number
            // throws while out still holds its old value.
            template <typename E>
            void readJson(const nlohmann::json& json, const std::vector<std::string>& labels, E& out)
            {
                // A value that is not a string is the JSON library's type error.
                enums::parseLabel(json.get<std::string>(), labels, out);
            }
        }

        std::vector<Type> getTypeEnums() { return enumsOf<Type>(getTypeLabels().size()); }
        // A new enumerator needs its label here too: with two labels getTypeEnums() stops after
        // the value 1.
        std::vector<std::string> getTypeLabels() { return { "File", "Directory" }; }
        std::string getLabel(Type value) { return enums::labelOf(value, getTypeLabels()); }
        std::string to_string(Type value) { return getLabel(value); }
        bool from_string(const std::string& text, Type& out) { return enums::fromLabel(text, getTypeLabels(), out); }
        std::ostream& operator<<(std::ostream& os, Type value) { return os << getLabel(value); }
        std::istream& operator>>(std::istream& is, Type& out) { return enums::readLabel(is, getTypeLabels(), out); }
        // JSON holds the label and not the number, so rewording a label changes the data written.
        void to_json(nlohmann::json& json, Type value) { json = getLabel(value); }
        void from_json(const nlohmann::json& json, Type& out) { readJson(json, getTypeLabels(), out); }

        std::vector<ListSort> getListSortEnums() { return enumsOf<ListSort>(getListSortLabels().size()); }
        std::vector<std::string> getListSortLabels() { return { "Name", "Extension", "Size", "Time" }; }
        std::string getLabel(ListSort value) { return enums::labelOf(value, getListSortLabels()); }
        std::string to_string(ListSort value) { return getLabel(value); }
        bool from_string(const std::string& text, ListSort& out) { return enums::fromLabel(text, getListSortLabels(), out); }
        std::ostream& operator<<(std::ostream& os, ListSort value) { return os << getLabel(value); }
        std::istream& operator>>(std::istream& is, ListSort& out) { return enums::readLabel(is, getListSortLabels(), out); }
        void to_json(nlohmann::json& json, ListSort value) { json = getLabel(value); }
        void from_json(const nlohmann::json& json, ListSort& out) { readJson(json, getListSortLabels(), out); }

        std::vector<DirListSort> getDirListSortEnums() { return enumsOf<DirListSort>(getDirListSortLabels().size()); }
        // The same texts as for ListSort, but a list of its own: an edit to one does not reach the
        // other.
        std::vector<std::string> getDirListSortLabels() { return { "Name", "Extension", "Size", "Time" }; }
        std::string getLabel(DirListSort value) { return enums::labelOf(value, getDirListSortLabels()); }
        std::string to_string(DirListSort value) { return getLabel(value); }
        bool from_string(const std::string& text, DirListSort& out) { return enums::fromLabel(text, getDirListSortLabels(), out); }

        std::vector<UserPath> getUserPathEnums() { return enumsOf<UserPath>(getUserPathLabels().size()); }
        std::vector<std::string> getUserPathLabels() { return { "Home", "Desktop", "Documents", "Downloads" }; }
        std::string getLabel(UserPath value) { return enums::labelOf(value, getUserPathLabels()); }
        std::string to_string(UserPath value) { return getLabel(value); }
        bool from_string(const std::string& text, UserPath& out) { return enums::fromLabel(text, getUserPathLabels(), out); }
    }
}

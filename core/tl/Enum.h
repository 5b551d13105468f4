#pragma once

#include "tl/Error.h"
#include "tl/String.h"

#include <istream>
#include <string>
#include <vector>

// Shared pieces of the enumeration families: label lookup and the readers
// that match a text to a label.
namespace tl
{
    namespace enums
    {
        //! Position of the first label equal to the whole text, case ignored;
        //! -1 when none matches.
        inline int findLabel(const std::string& text, const std::vector<std::string>& labels)
        {
            for (size_t i = 0; i < labels.size(); ++i)
            {
                if (string::compare(text, labels[i], string::Compare::CaseInsensitive))
                {
                    return static_cast<int>(i);
                }
            }
            return -1;
        }

        //! The label of a value, or an empty text for a value outside the list.
        template <typename E>
        std::string labelOf(E value, const std::vector<std::string>& labels)
        {
            const auto i = static_cast<long long>(value);
            return i >= 0 && i < static_cast<long long>(labels.size())
                ? labels[static_cast<size_t>(i)]
                : std::string();
        }

        //! Sets `out` and returns true on a match; leaves it alone otherwise.
        template <typename E>
        bool fromLabel(const std::string& text, const std::vector<std::string>& labels, E& out)
        {
            const int i = findLabel(text, labels);
            if (i < 0)
            {
                return false;
            }
            out = static_cast<E>(i);
            return true;
        }

        //! Like fromLabel(), but no match is a ParseError.
        template <typename E>
        void parseLabel(const std::string& text, const std::vector<std::string>& labels, E& out)
        {
            if (!fromLabel(text, labels, out))
            {
                throw error::ParseError();
            }
        }

        //! Reads one word and matches it; the stream flags stay as the
        //! extraction left them.
        template <typename E>
        std::istream& readLabel(std::istream& is, const std::vector<std::string>& labels, E& out)
        {
            std::string word;
            is >> word;
            parseLabel(word, labels, out);
            return is;
        }
    }
}

/*
 * The parts of a parsed path are checked against its text and against each other: joined in order
 * they give the text back, each non-empty part has its own shape, and the frame range agrees with
 * the runs. The path is only read, through its getters, so a fuzz target can repeat the check
 * after each edit. The number reader gives targets a value worked out apart from the library, to
 * compare with the stored runs.
 */
#pragma once

// Checks shared by the path fuzz targets: what every parsed path must hold.

#include "FuzzCheck.h"

#include "tl/FrameSeq.h"
#include "tl/Path.h"

#include <cstdint>
#include <string>

namespace fuzz
{
    inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The parts in text order.
    inline std::string joinParts(const tl::file::Path& p)
    {
        return p.getProtocol() + p.getDirectory() + p.getBaseName() + p.getNumber() + p.getSuffix() +
            p.getExtension() + p.getRequest();
    }

    // The frame a number names, read like atoll but saturating; only used for
    // numbers short enough that the two agree.
    inline bool numberValue(const std::string& number, int64_t& value)
    {
        size_t i = !number.empty() && '-' == number[0] ? 1 : 0;
        // A lone sign or a leading non-digit is refused with the output untouched. Eighteen digits
        // always fit an int64_t, so the sum below cannot overflow.
        if (i >= number.size() || !isDigit(number[i]) || number.size() - i > 18)
            return false;
        value = 0;
        // Reading stops at the first non-digit: "-0042" starts at index 1, gives 42 and is negated
        // to -42.
        for (; i < number.size() && isDigit(number[i]); ++i)
            value = value * 10 + (number[i] - '0');
        if ('-' == number[0])
            value = -value;
        return true;
    }

    // The shape of every part, and the parts covering the text exactly.
    inline void checkParts(const tl::file::Path& p)
    {
        const std::string& text = p.get();
        FUZZ_CHECK_EQ(joinParts(p), text);
        FUZZ_CHECK_EQ(p.getFileName(true) + p.getRequest(), text);
        FUZZ_CHECK_EQ(p.getFileName(false), p.getBaseName() + p.getNumber() + p.getSuffix() + p.getExtension());

        const std::string request = p.getRequest();
        if (!request.empty())
        {
            FUZZ_CHECK('?' == request[0]);
            // The request starts at the first '?': in "a.exr?x=1?y" that is index 5, which is 11
            // characters less the 6 of "?x=1?y".
            FUZZ_CHECK(text.find('?') == text.size() - request.size());
        }
        else
        {
            FUZZ_CHECK(text.find('?') == std::string::npos);
        }

        const std::string protocol = p.getProtocol();
        if (!protocol.empty())
        {
            FUZZ_CHECK(protocol.size() >= 3 && protocol.compare(protocol.size() - 3, 3, "://") == 0);
            FUZZ_CHECK(protocol.find("://") == protocol.size() - 3);
        }

        const std::string directory = p.getDirectory();
        if (!directory.empty())
        {
            const char last = directory.back();
            // Besides a trailing separator, a bare drive such as "C:" is accepted.
            FUZZ_CHECK('/' == last || '\\' == last || (2 == directory.size() && ':' == last));
        }

        // Nothing after the directory holds a separator.
        const std::string file = p.getFileName(false);
        FUZZ_CHECK(file.find_first_of("/\\") == std::string::npos);

        const std::string extension = p.getExtension();
        if (!extension.empty())
        {
            FUZZ_CHECK('.' == extension[0] && extension.size() >= 2);
            // Only the last dotted piece can be the extension, so ".tar.gz" would fail here.
            FUZZ_CHECK(extension.find('.', 1) == std::string::npos);
        }

        const std::string number = p.getNumber();
        if (!number.empty())
        {
            const size_t sign = '-' == number[0] ? 1 : 0;
            FUZZ_CHECK(sign == 0 || p.getOptions().seqNegative);
            FUZZ_CHECK(number.size() - sign >= 1);
            // The limit leaves out the sign but counts every other character, so "-0012" and
            // "%04d" both count as 4.
            FUZZ_CHECK(number.size() - sign <= p.getOptions().seqMaxDigits);
            if ('%' == number[sign])
            {
                FUZZ_CHECK(number.size() - sign >= 2 && 'd' == number.back());
                // For "%04d" this visits the '0' and the '4'; for "%d" there is nothing between
                // the ends to visit.
                for (size_t i = sign + 1; i + 1 < number.size(); ++i)
                    FUZZ_CHECK(isDigit(number[i]));
            }
            else
            {
                for (size_t i = sign; i < number.size(); ++i)
                    FUZZ_CHECK(tl::file::Path::numbers.find(number[i]) != std::string::npos);
            }
            FUZZ_CHECK_EQ(p.hasSeqWildcard(), '#' == number[0] || '%' == number[0]);
        }
        else
        {
            FUZZ_CHECK(!p.hasSeqWildcard());
        }

        // Range rule: the frames follow the runs.
        const auto range = tl::file::getRange(p.getSeq());
        // Presence is compared first, so the dereference below happens only when both hold a
        // value.
        FUZZ_CHECK(range.has_value() == p.getFrames().has_value());
        if (range)
            FUZZ_CHECK(*range == *p.getFrames());
    }
}

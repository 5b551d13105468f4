// Path parsing and getFileName on any text and options: the parts join back
// to the text, each part has the shape the parser promises, and the frames
// follow the number.

#include "PathCheck.h"

#include "tl/FileSystem.h"
#include "tl/String.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using tl::file::Path;
    using tl::file::PathOptions;
    if (0 == size)
        return 0;

    // The first byte picks the options: one bit for negative numbers, the
    // rest a digit limit (mostly small, sometimes unlimited).
    PathOptions options;
    options.seqNegative = data[0] & 1;
    const unsigned limit = data[0] >> 1;
    options.seqMaxDigits = limit >= 100 ? static_cast<size_t>(-1) : limit % 24;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const Path path(text, options);
    FUZZ_CHECK_EQ(path.get(), text);
    FUZZ_CHECK(path.getOptions() == options);
    fuzz::checkParts(path);

    // A fresh parse names a frame exactly when the number is a frame number.
    const std::string number = path.getNumber();
    int64_t value = 0;
    if (!number.empty() && '#' != number[0] && '%' != number[0] && fuzz::numberValue(number, value))
    {
        FUZZ_CHECK(1 == path.getSeq().size());
        FUZZ_CHECK(path.getSeq()[0] == tl::file::FrameSeq(value, value, 1));
    }
    if (number.empty())
    {
        FUZZ_CHECK(path.getSeq().empty());
        FUZZ_CHECK(0 == path.getPadding());
    }
    if (!number.empty() && ('0' == number[0] || '#' == number[0]))
    {
        FUZZ_CHECK_EQ(path.getPadding(), static_cast<int>(number.size()));
    }

    // A copy is the same value; parsing again with the same options changes nothing.
    Path copy = path;
    FUZZ_CHECK_EQ(copy.get(), path.get());
    copy.setOptions(options);
    FUZZ_CHECK_EQ(fuzz::joinParts(copy), fuzz::joinParts(path));
    FUZZ_CHECK_EQ(copy.getNumber(), path.getNumber());
    FUZZ_CHECK_EQ(copy.getBaseName(), path.getBaseName());
    FUZZ_CHECK_EQ(copy.getPadding(), path.getPadding());
    FUZZ_CHECK(copy.getSeq() == path.getSeq());

    // The directory and file name constructor joins with appendSeparator.
    const size_t cut = text.size() / 2;
    const std::string directory = text.substr(0, cut);
    const std::string fileName = text.substr(cut);
    const Path joined(directory, fileName, options);
    FUZZ_CHECK_EQ(joined.get(), tl::file::appendSeparator(directory) + fileName);
    fuzz::checkParts(joined);

    // File-system paths keep every byte, and their components hold no separator.
    FUZZ_CHECK_EQ(tl::file::fromFileSystem(tl::file::toFileSystem(text)), text);
    if (text.find('\0') == std::string::npos)
    {
        const auto components = tl::file::split(tl::file::toFileSystem(text));
        for (size_t i = 0; i < components.size(); ++i)
            FUZZ_CHECK(components[i].empty() || i == 0 || components[i].find('/') == std::string::npos);
    }

    // The queries run on anything.
    (void)path.isAbsolute();
    const std::string extension = tl::string::toLower(path.getExtension());
    FUZZ_CHECK(path.testExt({}));
    FUZZ_CHECK(path.testExt({ extension }));
    return 0;
}

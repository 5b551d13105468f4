/*
 * Pins the text forms of four file enumerations: their label lists, parsing from strings, stream
 * input and output, and JSON conversion. Two failure styles run through the tests: from_string
 * returns false on a miss, while stream and JSON reading throw, and either way the target must
 * keep its earlier value. Many targets are therefore loaded first with a value that tells a write
 * from no write. The round-trip test walks the lists returned by the getters, so an enumerator is
 * covered there as soon as it is listed.
 */
#include "tl/Error.h"
#include "tl/FileEnums.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

using namespace tl::file;
using tl::error::ParseError;

TEST(TextEnums, ParseErrorMessage)
{
    const ParseError error;
    EXPECT_STREQ(error.what(), "Cannot parse value");
    // Calling what() through the base shows that a handler for the standard exception type sees
    // the same message.
    const std::invalid_argument& base = error;
    EXPECT_STREQ(base.what(), "Cannot parse value");
    EXPECT_THROW(throw ParseError(), std::invalid_argument);
}

TEST(TextEnums, ValuesAndLabels)
{
    // Vector equality compares position by position, so order counts as much as content. Values
    // and labels have to be listed in the same sequence.
    EXPECT_EQ(getTypeEnums(), (std::vector<Type>{ Type::File, Type::Directory }));
    EXPECT_EQ(getTypeLabels(), (std::vector<std::string>{ "File", "Directory" }));
    EXPECT_EQ(getListSortEnums(),
        (std::vector<ListSort>{ ListSort::Name, ListSort::Extension, ListSort::Size, ListSort::Time }));
    EXPECT_EQ(getListSortLabels(), (std::vector<std::string>{ "Name", "Extension", "Size", "Time" }));
    EXPECT_EQ(getDirListSortEnums(),
        (std::vector<DirListSort>{ DirListSort::Name, DirListSort::Extension, DirListSort::Size, DirListSort::Time }));
    EXPECT_EQ(getDirListSortLabels(), (std::vector<std::string>{ "Name", "Extension", "Size", "Time" }));
    EXPECT_EQ(getUserPathEnums(),
        (std::vector<UserPath>{ UserPath::Home, UserPath::Desktop, UserPath::Documents, UserPath::Downloads }));
    EXPECT_EQ(getUserPathLabels(), (std::vector<std::string>{ "Home", "Desktop", "Documents", "Downloads" }));

    EXPECT_EQ(getLabel(ListSort::Extension), "Extension");
    EXPECT_EQ(to_string(UserPath::Downloads), "Downloads");
    EXPECT_EQ(to_string(DirListSort::Time), "Time");
    EXPECT_EQ(to_string(Type::File), "File");

    // A number outside the list has no label.
    EXPECT_EQ(getLabel(static_cast<Type>(2)), "");
    // The negative number tries the other end: a lookup that compared only against the upper end
    // would let it through.
    EXPECT_EQ(getLabel(static_cast<ListSort>(-1)), "");
}

TEST(TextEnums, FromString)
{
    struct Case
    {
        std::string text;
        bool found;
        Type expected;
    };
    // A match needs the whole word and ignores letter case, so a prefix, a longer word, outer
    // blanks and a digit all miss. The last row is built with an explicit length of 5, because a
    // plain literal would end at the null and become the valid word "File".
    const std::vector<Case> cases = {
        { "directory", true, Type::Directory },
        { "DIRECTORY", true, Type::Directory },
        { "Directory", true, Type::Directory },
        { "fIlE", true, Type::File },
        { "Dir", false, Type::Directory },
        { "", false, Type::Directory },
        { " File", false, Type::Directory },
        { "File ", false, Type::Directory },
        { "0", false, Type::Directory },
        { "Files", false, Type::Directory },
        { "F\xC3\xAFle", false, Type::Directory },
        { std::string("File\0", 5), false, Type::Directory },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("'" + c.text + "'");
        // The output starts as Directory: a failed match must leave it so.
        Type out = Type::Directory;
        if (c.found)
        {
            // For a match the output starts as the other enumerator, so returning true without
            // writing is caught: with "fIlE" it starts as Directory and has to become File.
            out = c.expected == Type::File ? Type::Directory : Type::File;
        }
        EXPECT_EQ(from_string(c.text, out), c.found);
        EXPECT_EQ(out, c.expected);
    }

    UserPath user = UserPath::Home;
    EXPECT_TRUE(from_string("documents", user));
    EXPECT_EQ(user, UserPath::Documents);
    // The singular is one letter short of a label, so it misses and the value set by the previous
    // call stays.
    EXPECT_FALSE(from_string("Document", user));
    EXPECT_EQ(user, UserPath::Documents);

    DirListSort sort = DirListSort::Name;
    EXPECT_TRUE(from_string("SIZE", sort));
    EXPECT_EQ(sort, DirListSort::Size);
}

TEST(TextEnums, StreamRead)
{
    // Each read skips leading blanks and takes one word, so the uneven spacing here has no effect
    // on the two results.
    std::istringstream is("  extension   size");
    ListSort a = ListSort::Name;
    ListSort b = ListSort::Name;
    is >> a >> b;
    EXPECT_EQ(a, ListSort::Extension);
    EXPECT_EQ(b, ListSort::Size);

    // The input is exhausted now: no word, no match.
    ListSort c = ListSort::Time;
    // The second read ran into the end of the text, so the stream enters this one with its end
    // flag already set. The next block starts from a fresh stream with no flags, and both states
    // must give the same exception.
    EXPECT_THROW(is >> c, ParseError);
    EXPECT_EQ(c, ListSort::Time);

    std::istringstream empty("");
    Type t = Type::Directory;
    EXPECT_THROW(empty >> t, ParseError);
    EXPECT_EQ(t, Type::Directory);
}

TEST(TextEnums, StreamReadFailureLeavesStreamAfterWord)
{
    std::istringstream is("Dir File");
    Type t = Type::Directory;
    // The word ends at the blank before "File", short of the end of the text, which is why good()
    // can hold afterwards.
    EXPECT_THROW(is >> t, ParseError);
    EXPECT_EQ(t, Type::Directory);
    // A failed match sets no flag; the next word is still there.
    EXPECT_TRUE(is.good());
    is >> t;
    EXPECT_EQ(t, Type::File);
}

TEST(TextEnums, StreamReadHonoursWidth)
{
    std::istringstream is("directoryfile");
    // A width of 9 cuts the first word after the nine letters of "directory". The read has to use
    // the width up, or it would still apply to the next word.
    Type t = Type::File;
    is >> std::setw(9) >> t;
    EXPECT_EQ(t, Type::Directory);
    is >> t;
    EXPECT_EQ(t, Type::File);
}

TEST(TextEnums, StreamWrite)
{
    std::ostringstream os;
    // The label is padded as one string: nine letters in twelve columns leave three blanks in
    // front.
    os << std::setw(12) << std::right << Type::Directory;
    EXPECT_EQ(os.str(), "   Directory");

    std::ostringstream left;
    // The label takes the width with it: "Size" is filled to six places with two dots, and the "|"
    // after it gets no padding.
    left << std::setw(6) << std::left << std::setfill('.') << ListSort::Size << "|";
    EXPECT_EQ(left.str(), "Size..|");
}

TEST(TextEnums, Json)
{
    // The target starts as a number, so to_json has to replace the value along with its kind.
    nlohmann::json json = 42;
    to_json(json, ListSort::Time);
    EXPECT_EQ(json, nlohmann::json("Time"));
    EXPECT_EQ(nlohmann::json(Type::Directory).dump(), "\"Directory\"");

    ListSort sort = ListSort::Name;
    from_json(nlohmann::json("time"), sort);
    EXPECT_EQ(sort, ListSort::Time);
    EXPECT_EQ(nlohmann::json("EXTENSION").get<ListSort>(), ListSort::Extension);

    // Wrong JSON kinds are the library's type error; unknown labels are ParseError.
    const std::vector<nlohmann::json> wrongKinds = {
        3, nullptr, true, 1.5, nlohmann::json::array({ "Time" }), nlohmann::json::object({ { "Time", 1 } }) };
    for (const auto& j : wrongKinds)
    {
        SCOPED_TRACE(j.dump());
        // Both targets are set again for each kind, so a value written in one pass cannot be
        // mistaken for an untouched one in the next.
        sort = ListSort::Size;
        EXPECT_THROW(from_json(j, sort), nlohmann::json::type_error);
        EXPECT_EQ(sort, ListSort::Size);
        Type type = Type::Directory;
        EXPECT_THROW(from_json(j, type), nlohmann::json::type_error);
        EXPECT_EQ(type, Type::Directory);
    }
    // These are strings, the right kind, but name no label. "3" therefore gives a ParseError where
    // the number 3 above gives a type error, and " Time" fails because JSON text is not trimmed as
    // stream input is.
    for (const std::string text : { "Times", "", " Time", "3" })
    {
        SCOPED_TRACE(text);
        sort = ListSort::Size;
        EXPECT_THROW(from_json(nlohmann::json(text), sort), ParseError);
        EXPECT_EQ(sort, ListSort::Size);
    }
}

TEST(TextEnums, RoundTrips)
{
    for (const auto value : getTypeEnums())
    {
        SCOPED_TRACE(getLabel(value));
        std::stringstream ss;
        ss << value;
        // Reading starts from the other enumerator, so a read that does nothing cannot pass.
        Type read = value == Type::File ? Type::Directory : Type::File;
        ss >> read;
        EXPECT_EQ(read, value);
        EXPECT_EQ(nlohmann::json(value).get<Type>(), value);
        Type out = Type::File;
        EXPECT_TRUE(from_string(to_string(value), out));
        EXPECT_EQ(out, value);
    }
    for (const auto value : getListSortEnums())
    {
        SCOPED_TRACE(getLabel(value));
        std::stringstream ss;
        // The blank is needed because a label is written without a delimiter and read up to white
        // space: "NameName" would be one unknown word.
        ss << value << ' ' << value;
        ListSort read = ListSort::Name;
        ListSort again = ListSort::Name;
        ss >> read >> again;
        EXPECT_EQ(read, value);
        EXPECT_EQ(again, value);
        EXPECT_EQ(nlohmann::json(value).get<ListSort>(), value);
        ListSort out = ListSort::Name;
        EXPECT_TRUE(from_string(to_string(value), out));
        EXPECT_EQ(out, value);
    }
    // This list and the next are taken through the string functions alone, without streams or
    // JSON.
    for (const auto value : getDirListSortEnums())
    {
        SCOPED_TRACE(getLabel(value));
        DirListSort out = DirListSort::Name;
        EXPECT_TRUE(from_string(to_string(value), out));
        EXPECT_EQ(out, value);
    }
    for (const auto value : getUserPathEnums())
    {
        SCOPED_TRACE(getLabel(value));
        UserPath out = UserPath::Home;
        EXPECT_TRUE(from_string(to_string(value), out));
        EXPECT_EQ(out, value);
    }
}

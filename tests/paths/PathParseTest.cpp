/*
 * Checks how a text is split into protocol, directory, base name, number, suffix, extension and
 * request, and which padding and runs follow from the number. A large table feeds the splitting
 * test, which builds a path per row and compares the getters with it. The other tests cover
 * joining a directory and a file name, the constants, comparing and changing options, the
 * yes-or-no queries, and copying and moving. Those last two check that the parts still fit the
 * text an object holds after it was copied, assigned or moved from.
 */
#include "PathTestUtil.h"

#include <gtest/gtest.h>

using namespace tl::file;
using namespace paths_test;

namespace
{
    struct SplitCase
    {
        std::string text;
        PathOptions options;
        Parts parts;
        // Counts the digits only when the number starts with a zero: "0001" gives 4, while "1" and
        // "123456789" give 0. The sign is left out, so "-0010" gives 4 as well. "####" and "#12"
        // give their length, "%04d" gives 4 and "%d" gives 0.
        int padding;
        // A text yields at most one frame, and none when its number begins with "#" or "%". "12#"
        // begins with digits and still gives frame 12.
        Runs runs;
    };

    // The default limit of nine digits decides some rows: "frame123456789.exr" has a number, but
    // with ten digits the whole group stays in the base name instead of being cut to nine.
    const PathOptions defaults;

    // A minus joins the digits at the start of the file name or after "_", "." or another "-", but
    // not after a letter: "shot.-5.exr" gives frame -5, "shot-0010.exr" frame 10. An extension
    // needs text on both sides of its dot, so ".hidden" and "a." have none, and a dot inside the
    // directory does not count. A percent sign alone makes no pattern: "a%04d_x.exr" yields the
    // number "04" with "d_x" as its suffix.
    const SplitCase splitCases[] =
    {
        // text, options, { protocol, directory, base, number, suffix, extension, request }, padding, runs
        { "/tmp/render.0001.exr", defaults, { "", "/tmp/", "render.", "0001", "", ".exr", "" }, 4, { FrameSeq(1) } },
        { "render.####.exr", defaults, { "", "", "render.", "####", "", ".exr", "" }, 4, {} },
        // A printf pattern gives the padding but, like "####", no frame.
        { "render.%04d.exr", defaults, { "", "", "render.", "%04d", "", ".exr", "" }, 4, {} },
        { "render.%d.exr", defaults, { "", "", "render.", "%d", "", ".exr", "" }, 0, {} },
        { "%d", defaults, { "", "", "", "%d", "", "", "" }, 0, {} },
        { "shot_v2_final.exr", defaults, { "", "", "shot_v", "2", "_final", ".exr", "" }, 0, { FrameSeq(2) } },
        { "0001.exr", defaults, { "", "", "", "0001", "", ".exr", "" }, 4, { FrameSeq(1) } },
        { "file:///seq/a.1.exr?x=1", defaults, { "file://", "/seq/", "a.", "1", "", ".exr", "?x=1" }, 0, { FrameSeq(1) } },
        { "C:image.exr", defaults, { "", "C:", "image", "", "", ".exr", "" }, 0, {} },
        { "file_-0010.exr", defaults, { "", "", "file_", "-0010", "", ".exr", "" }, 4, { FrameSeq(-10) } },
        { "file_-0010.exr", options(false, 9), { "", "", "file_-", "0010", "", ".exr", "" }, 4, { FrameSeq(10) } },
        { "frame1234567890.exr", defaults, { "", "", "frame1234567890", "", "", ".exr", "" }, 0, {} },
        { "frame123456789.exr", defaults, { "", "", "frame", "123456789", "", ".exr", "" }, 0, { FrameSeq(123456789) } },
        { "", defaults, {}, 0, {} },
        { "?q", defaults, { "", "", "", "", "", "", "?q" }, 0, {} },
        { "a/", defaults, { "", "a/", "", "", "", "", "" }, 0, {} },
        { "/", defaults, { "", "/", "", "", "", "", "" }, 0, {} },
        { ".hidden", defaults, { "", "", ".hidden", "", "", "", "" }, 0, {} },
        { "a.", defaults, { "", "", "a.", "", "", "", "" }, 0, {} },
        { "a.b.c", defaults, { "", "", "a.b", "", "", ".c", "" }, 0, {} },
        { "a.exr.", defaults, { "", "", "a.exr.", "", "", "", "" }, 0, {} },
        { "x?y://z", defaults, { "", "", "x", "", "", "", "?y://z" }, 0, {} },
        { "/tmp/a://b", defaults, { "/tmp/a://", "", "b", "", "", "", "" }, 0, {} },
        { "C", defaults, { "", "", "C", "", "", "", "" }, 0, {} },
        { "C:", defaults, { "", "C:", "", "", "", "", "" }, 0, {} },
        { "C:\\dir\\a.exr", defaults, { "", "C:\\dir\\", "a", "", "", ".exr", "" }, 0, {} },
        { "\\\\server\\share\\a.0007.exr", defaults, { "", "\\\\server\\share\\", "a.", "0007", "", ".exr", "" }, 4, { FrameSeq(7) } },
        // A one-letter protocol is never also a drive.
        { "c://name", defaults, { "c://", "", "name", "", "", "", "" }, 0, {} },
        { "C://name.exr", defaults, { "C://", "", "name", "", "", ".exr", "" }, 0, {} },
        { "bad.exr", defaults, { "", "", "bad", "", "", ".exr", "" }, 0, {} },
        { "%x3d", defaults, { "", "", "%x", "3", "d", "", "" }, 0, { FrameSeq(3) } },
        { "a%04d_x.exr", defaults, { "", "", "a%", "04", "d_x", ".exr", "" }, 2, { FrameSeq(4) } },
        { "a1.exr", options(true, 0), { "", "", "a1", "", "", ".exr", "" }, 0, {} },
        { "a123.exr", options(true, 3), { "", "", "a", "123", "", ".exr", "" }, 0, { FrameSeq(123) } },
        { "a1234.exr", options(true, 3), { "", "", "a1234", "", "", ".exr", "" }, 0, {} },
        { "a1234_x.exr", options(true, 3), { "", "", "a1234", "", "_x", ".exr", "" }, 0, {} },
        // The digit limit is applied before the sign joins.
        { "file_-001.exr", options(true, 3), { "", "", "file_", "-001", "", ".exr", "" }, 3, { FrameSeq(-1) } },
        { "-0010.exr", defaults, { "", "", "", "-0010", "", ".exr", "" }, 4, { FrameSeq(-10) } },
        { "shot-0010.exr", defaults, { "", "", "shot-", "0010", "", ".exr", "" }, 4, { FrameSeq(10) } },
        { "shot.-5.exr", defaults, { "", "", "shot.", "-5", "", ".exr", "" }, 0, { FrameSeq(-5) } },
        { "/a/-5.exr", defaults, { "", "/a/", "", "-5", "", ".exr", "" }, 0, { FrameSeq(-5) } },
        { "--5", defaults, { "", "", "-", "-5", "", "", "" }, 0, { FrameSeq(-5) } },
        // A sign joins digits only, never a wildcard or a pattern.
        { "shot_-####.exr", defaults, { "", "", "shot_-", "####", "", ".exr", "" }, 4, {} },
        { "shot_-%04d.exr", defaults, { "", "", "shot_-", "%04d", "", ".exr", "" }, 4, {} },
        { "shot_-12#.exr", defaults, { "", "", "shot_-", "12#", "", ".exr", "" }, 0, { FrameSeq(12) } },
        { "a12#.exr", defaults, { "", "", "a", "12#", "", ".exr", "" }, 0, { FrameSeq(12) } },
        { "a#12.exr", defaults, { "", "", "a", "#12", "", ".exr", "" }, 3, {} },
        { "a.0001_l.exr", defaults, { "", "", "a.", "0001", "_l", ".exr", "" }, 4, { FrameSeq(1) } },
        { "https://host/a.exr?x=1?y", defaults, { "https://", "host/", "a", "", "", ".exr", "?x=1?y" }, 0, {} },
        { "dir.v2/file", defaults, { "", "dir.v2/", "file", "", "", "", "" }, 0, {} },
        { "1", defaults, { "", "", "", "1", "", "", "" }, 0, { FrameSeq(1) } },
        { "d", defaults, { "", "", "d", "", "", "", "" }, 0, {} },
        { "%", defaults, { "", "", "%", "", "", "", "" }, 0, {} },
        { ".5", defaults, { "", "", ".", "5", "", "", "" }, 0, { FrameSeq(5) } },
        { "a/.exr", defaults, { "", "a/", ".exr", "", "", "", "" }, 0, {} },
        { "a.b/c", defaults, { "", "a.b/", "c", "", "", "", "" }, 0, {} },
        // Numbers wider than 64 bits saturate like the C library's reader.
        { "a.99999999999999999999.exr", options(true, 20), { "", "", "a.", "99999999999999999999", "", ".exr", "" }, 0, { FrameSeq(INT64_MAX) } },
        { "a.-99999999999999999999.exr", options(true, 20), { "", "", "a.", "-99999999999999999999", "", ".exr", "" }, 0, { FrameSeq(INT64_MIN) } },
    };
}

TEST(PathParse, Splits)
{
    for (const auto& c : splitCases)
    {
        // The options belong in the trace because a text can occur twice with different ones, as
        // "file_-0010.exr" does.
        SCOPED_TRACE(c.text + (c.options.seqNegative ? "" : " (no negatives)") +
            " max " + std::to_string(c.options.seqMaxDigits));
        const Path path(c.text, c.options);
        // Splitting must not alter the text, not even for a number too large for a frame.
        EXPECT_EQ(path.get(), c.text);
        EXPECT_EQ(partsOf(path), c.parts);
        EXPECT_EQ(path.getPadding(), c.padding);
        EXPECT_EQ(path.getSeq(), c.runs);
        EXPECT_EQ(path.getFrames(), getRange(c.runs));
        EXPECT_EQ(path.getOptions(), c.options);
    }
}

TEST(PathParse, DefaultAndTwoPartConstruction)
{
    const Path empty;
    EXPECT_EQ(empty.get(), "");
    EXPECT_EQ(partsOf(empty), Parts());
    EXPECT_EQ(empty.getPadding(), 0);
    EXPECT_TRUE(empty.getSeq().empty());
    EXPECT_FALSE(empty.getFrames().has_value());
    EXPECT_EQ(empty.getOptions(), PathOptions());
    EXPECT_TRUE(PathOptions().seqNegative);
    EXPECT_EQ(PathOptions().seqMaxDigits, 9u);

    struct Case { std::string directory, fileName, text; };
    // A directory without a separator at its end gets one in the style it already uses: "/a" gets
    // a slash, "C:\\a" a backslash. An empty directory gets none, as that would turn a relative
    // name into an absolute path.
    const Case cases[] =
    {
        { "/a", "b.0001.exr", "/a/b.0001.exr" },
        { "/a/", "b.exr", "/a/b.exr" },
        { "C:\\a", "b.exr", "C:\\a\\b.exr" },
        { "", "b.exr", "b.exr" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Path(c.directory, c.fileName).get(), c.text);
    }
    // "0001" has one digit more than the limit of 3, so finding it in the base name shows that the
    // options reach the split of the joined text.
    const Path path("/a", "b.0001.exr", options(false, 3));
    EXPECT_EQ(path.getBaseName(), "b.0001");
    EXPECT_EQ(path.getOptions(), options(false, 3));
}

TEST(PathParse, Constants)
{
    // The "#" counts as a number character, which lets "12#" and "#12" each form one number part.
    EXPECT_EQ(Path::numbers, "0123456789#");
    EXPECT_EQ(Path::pathSeparators, "/\\");
    // Checked while compiling, so _invalid also has to remain a constant expression.
    static_assert(Path::_invalid == Path::Span(std::string::npos, std::string::npos));
    EXPECT_EQ(Path::_invalid.first, std::string::npos);
    EXPECT_EQ(Path::_invalid.second, std::string::npos);
}

// Each unequal pair differs from the defaults in a single member, so leaving either one out of the
// comparison would fail here.
TEST(PathParse, OptionsCompare)
{
    EXPECT_EQ(options(true, 9), PathOptions());
    EXPECT_NE(options(false, 9), PathOptions());
    EXPECT_NE(options(true, 8), PathOptions());
}

// When the new options find no number, the digits return to the base name but padding 4 and frame
// 1 stay. When they do find one, the runs follow it: allowing negatives turns "0005" into "-0005"
// and frame 5 into -5.
TEST(PathParse, SetOptionsReparsesButKeepsEarlierFrames)
{
    Path path("/a/b.0001.exr");
    path.setOptions(options(true, 3));
    EXPECT_EQ(path.getNumber(), "");
    EXPECT_EQ(path.getBaseName(), "b.0001");
    EXPECT_EQ(path.getPadding(), 4);
    EXPECT_EQ(path.getSeq(), Runs{ FrameSeq(1) });
    EXPECT_EQ(path.getOptions(), options(true, 3));

    path.setOptions(PathOptions());
    EXPECT_EQ(path.getNumber(), "0001");

    Path negative("a_-0005.exr", options(false, 9));
    negative.setOptions(PathOptions());
    EXPECT_EQ(negative.getNumber(), "-0005");
    EXPECT_EQ(negative.getSeq(), Runs{ FrameSeq(-5) });
}

TEST(PathParse, IsAbsolute)
{
    struct Case { std::string text; bool absolute; };
    const Case cases[] =
    {
        { "", false }, { "x", false }, { "/x", true }, { "\\x", true }, { "C:x", true },
        { "c:/x/y", true }, { "rel/x", false }, { "scheme://server/x", false },
        { "file:///x", true }, { "1:/x", false }, { "C:\\dir\\a.exr", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Path(c.text).isAbsolute(), c.absolute);
    }
}

TEST(PathParse, TestExt)
{
    struct Case { std::string text; std::vector<std::string> extensions; bool accepted; };
    // An empty list accepts any path. Otherwise the path's extension is lowered before comparing
    // but the list is not, so "A.EXR" matches ".exr" while "a.exr" fails against ".EXR". Entries
    // need their dot, and only the last extension counts: ".gz" for "a.exr.gz". An empty entry
    // matches a path without an extension.
    const Case cases[] =
    {
        { "a.exr", {}, true },
        { "a", {}, true },
        { "A.EXR", { ".exr" }, true },
        { "a.exr.gz", { ".exr" }, false },
        { "a.exr", { ".EXR" }, false },
        { "a.exr", { "exr" }, false },
        { "a.tif", { ".exr", ".tif" }, true },
        { "a", { "" }, true },
        { "a", { ".exr" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Path(c.text).testExt(c.extensions), c.accepted);
    }
}

TEST(PathParse, SeqWildcard)
{
    struct Case { std::string text; bool wildcard; };
    // The start of the number decides: "#12" is a wildcard, "12#" is not, in line with the frame
    // that only the latter gives.
    const Case cases[] =
    {
        { "a.####.exr", true }, { "a.%04d.exr", true }, { "a.#12.exr", true },
        { "a.0001.exr", false }, { "a.12#.exr", false }, { "a.exr", false }, { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Path(c.text).hasSeqWildcard(), c.wildcard);
    }
}

TEST(PathParse, CopiesAreIndependent)
{
    Path a("/a/b.0001.exr");
    Path b = a;
    // Both edits go to the copy; the checks on the first path would fail if the two shared text or
    // runs.
    b.setDirectory("/c/");
    b.setFrames(tl::math::Range<int64_t>(1, 5));
    EXPECT_EQ(a.get(), "/a/b.0001.exr");
    EXPECT_EQ(a.getDirectory(), "/a/");
    EXPECT_EQ(a.getSeq(), Runs{ FrameSeq(1) });
    // Self-assignment has to leave the text whole, although source and target are one object.
    a = a;
    EXPECT_EQ(a.get(), "/a/b.0001.exr");
    a = b;
    EXPECT_EQ(a.get(), "/c/b.0001.exr");
    // The directory must come from the text just taken over, not from the one held before.
    EXPECT_EQ(a.getDirectory(), "/c/");
}

TEST(PathParse, MovedFromIsEmpty)
{
    // The spans must never outlive the text they point into.
    const std::string text = "file:///a/long/folder/name/kept/on/the/heap/render.0001_l.exr?x=1";
    // The text is long enough to lie outside the small buffer inside common std::string types, so
    // a move hands over the heap memory itself, and parts kept by the source would refer to text
    // it no longer has.
    Path from(text);
    from.setSeq({ { 1, 9, 2 } });
    Path to(std::move(from));
    EXPECT_EQ(to.get(), text);
    EXPECT_EQ(to.getBaseName(), "render.");
    EXPECT_EQ(to.getSeq(), (Runs{ { 1, 9, 2 } }));
    // The standard promises only a valid, unspecified value for a moved-from string. Path promises
    // more: text, parts, runs and range are all empty.
    EXPECT_EQ(from.get(), "");
    EXPECT_EQ(partsOf(from), Parts());
    EXPECT_EQ(from.getFileName(), "");
    EXPECT_TRUE(from.getSeq().empty());
    EXPECT_FALSE(from.getFrames().has_value());

    Path assigned("/x/y.0002.exr");
    // The target already has text and a frame of its own, and both have to give way: the number
    // reads "0001" afterwards, not "0002".
    assigned = std::move(to);
    EXPECT_EQ(assigned.get(), text);
    EXPECT_EQ(assigned.getNumber(), "0001");
    EXPECT_EQ(partsOf(to), Parts());
    // The padding is reset along with the text; a leftover 4 would describe a number that is gone.
    EXPECT_EQ(to.getPadding(), 0);

    // A moved-from path can be edited and reused.
    to.setFileName("z.0003.exr");
    EXPECT_EQ(to.get(), "z.0003.exr");
    EXPECT_EQ(to.getNumber(), "0003");
}

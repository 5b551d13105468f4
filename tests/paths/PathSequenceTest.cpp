/*
 * Pairs of file names fix when one path counts another as part of its sequence, asked in both
 * directions because the answer can differ. A last test covers a padding below zero.
 */
#include "PathTestUtil.h"

#include <gtest/gtest.h>

using namespace tl::file;

TEST(PathSequence, Membership)
{
    // The two answers differ where only one side is a pattern: "shot.####.exr" takes "shot.7.exr",
    // but not the reverse. A minus sign is not counted as a digit: beside "0001", "-0999" fits and
    // "-999" does not.
    struct Case { std::string a, b; bool aHasB, bHasA; };
    const Case cases[] =
    {
        { "/a/shot.0001.exr", "/a/shot.0002.exr", true, true },
        { "/a/shot.0001.exr", "/b/shot.0002.exr", false, false },
        { "shot.0001.exr", "shot.0002.EXR", false, false },
        { "shot.0001_l.exr", "shot.0002_r.exr", false, false },
        { "shot.0001_l.exr", "shot.0002_l.exr", true, true },
        { "a.0001.exr", "b.0001.exr", false, false },
        { "file:///a/shot.0001.exr", "/a/shot.0002.exr", true, true },
        { "shot.0001.exr?x", "shot.0002.exr?y", true, true },
        { "shot.exr", "shot.exr", false, false },
        { "shot.exr", "shot.0001.exr", false, false },
        { "shot.0001.exr", "shot.1000.exr", true, true },
        { "shot.0001.exr", "shot.999.exr", false, false },
        { "shot.0001.exr", "shot.12345.exr", true, true },
        { "shot.001.exr", "shot.0001.exr", false, false },
        { "shot.1.exr", "shot.22.exr", true, true },
        { "shot.####.exr", "shot.7.exr", true, false },
        { "shot.####.exr", "shot.00007.exr", true, false },
        { "shot.%04d.exr", "shot.7.exr", true, false },
        { "shot.####.exr", "shot.%04d.exr", true, true },
        { "shot.0001.exr", "shot.-1000.exr", true, true },
        { "shot.0001.exr", "shot.-999.exr", false, false },
        { "shot.0001.exr", "shot.-0999.exr", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.a + " / " + c.b);
        const Path a(c.a);
        const Path b(c.b);
        EXPECT_EQ(a.sequence(b), c.aHasB);
        EXPECT_EQ(b.sequence(a), c.bHasA);
    }
}

TEST(PathSequence, PaddingSetBelowZero)
{
    Path padded("shot.1.exr");
    padded.setPadding(-2);
    // The value must be stored as given, or the checks below would not be testing a negative
    // padding.
    ASSERT_EQ(padded.getPadding(), -2);
    // Below zero acts like no padding: the zero-padded "0002" is refused and the plain "3" is
    // taken.
    EXPECT_FALSE(padded.sequence(Path("shot.0002.exr")));
    EXPECT_TRUE(padded.sequence(Path("shot.3.exr")));
}

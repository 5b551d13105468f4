/*
 * Checks how a Path gives its file name and how Path and PathOptions pass to and from JSON.
 * Writing yields the text, the options and one frame range; reading splits the text under the
 * stored options and then lets a given range replace the runs found in the text. Gaps between runs
 * and the padding have no entry of their own, so a round trip closes the gaps and keeps just the
 * padding the text shows. The error tests pin down which exception a bad document raises and what
 * the target holds afterwards.
 */
#include "PathTestUtil.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace tl::file;
using namespace paths_test;
using json = nlohmann::json;
using Range = tl::math::Range<int64_t>;

// With true only the request is dropped, and the protocol stays; with false the protocol and
// directory go too. A bare drive counts as a directory, so "C:image.exr" gives "image.exr".
// Calling it without an argument means true.
TEST(PathText, FileName)
{
    struct Case { std::string text, withDirectory, withoutDirectory; };
    const Case cases[] =
    {
        { "file:///seq/a.1.exr?x=1", "file:///seq/a.1.exr", "a.1.exr" },
        { "C:image.exr", "C:image.exr", "image.exr" },
        { "shot_v2_final.exr", "shot_v2_final.exr", "shot_v2_final.exr" },
        { "/a/b.####.exr", "/a/b.####.exr", "b.####.exr" },
        { "/a/b.%04d_l.exr", "/a/b.%04d_l.exr", "b.%04d_l.exr" },
        { "a/", "a/", "" },
        { "?q", "", "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Path path(c.text);
        EXPECT_EQ(path.getFileName(true), c.withDirectory);
        EXPECT_EQ(path.getFileName(false), c.withoutDirectory);
        EXPECT_EQ(path.getFileName(), c.withDirectory);
    }
}

TEST(PathJson, Written)
{
    struct Case { Path path; std::string dump; };
    Path gaps("/a/b.0001.exr");
    gaps.setSeq({ { 1, 3, 1 }, { 7, 9, 1 } });
    // The keys appear in sorted order, as the library's default object type keeps them, not in the
    // order they were written. No frames give null, a single frame gives both ends as [5,5], and
    // the runs 1 to 3 and 7 to 9 shrink to [1,9].
    const Case cases[] =
    {
        { Path("a.exr"), R"({"frames":null,"options":{"SeqMaxDigits":9,"SeqNegative":true},"path":"a.exr"})" },
        { Path("a.0005.exr?x", options(false, 4)), R"({"frames":[5,5],"options":{"SeqMaxDigits":4,"SeqNegative":false},"path":"a.0005.exr?x"})" },
        { gaps, R"({"frames":[1,9],"options":{"SeqMaxDigits":9,"SeqNegative":true},"path":"/a/b.0001.exr"})" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.get());
        EXPECT_EQ(json(c.path).dump(), c.dump);
    }
}

// A null and a missing "frames" both keep the frame found in the text, here 7. The two ends may
// come in either order, and missing options mean the defaults. With a limit of 3 the four digits
// of "0010" are no number, so that row has neither padding nor runs.
TEST(PathJson, ReadBack)
{
    struct Case { std::string json; std::string text; PathOptions options; int padding; Runs runs; };
    const Case cases[] =
    {
        { R"({"path":"a.exr","frames":null})", "a.exr", PathOptions(), 0, {} },
        { R"({"path":"a.0007.exr","frames":null})", "a.0007.exr", PathOptions(), 4, { FrameSeq(7) } },
        { R"({"path":"a.0007.exr"})", "a.0007.exr", PathOptions(), 4, { FrameSeq(7) } },
        { R"({"path":"a.0001.exr","frames":[1,9]})", "a.0001.exr", PathOptions(), 4, { { 1, 9, 1 } } },
        { R"({"path":"a.0001.exr","frames":[9,1]})", "a.0001.exr", PathOptions(), 4, { { 1, 9, 1 } } },
        { R"({"path":"a_-0010.exr","options":{"SeqNegative":false,"SeqMaxDigits":3}})", "a_-0010.exr", options(false, 3), 0, {} },
        { R"({"path":"a.####.exr","frames":[-5,5]})", "a.####.exr", PathOptions(), 4, { { -5, 5, 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        const Path path = json::parse(c.json).get<Path>();
        EXPECT_EQ(path.get(), c.text);
        EXPECT_EQ(path.getOptions(), c.options);
        EXPECT_EQ(path.getPadding(), c.padding);
        EXPECT_EQ(path.getSeq(), c.runs);
        EXPECT_EQ(path.getFrames(), getRange(c.runs));
    }
}

TEST(PathJson, RoundTripKeepsOnlyTheRange)
{
    Path gaps("/a/b.0001.exr");
    gaps.setSeq({ { 1, 3, 1 }, { 7, 9, 1 } });
    const Path back = json(gaps).get<Path>();
    EXPECT_EQ(back.get(), gaps.get());
    EXPECT_EQ(partsOf(back), partsOf(gaps));
    // The extra parentheses are needed because braces do not stop the preprocessor from splitting
    // a macro argument at its commas.
    EXPECT_EQ(back.getSeq(), (Runs{ { 1, 9, 1 } }));
    EXPECT_EQ(back.getFrames(), Range(1, 9));

    // Only a padding the text shows survives.
    Path padded("a.1234.exr");
    // 1234 is already wider than 3, so the text does not change and only the object knows the
    // padding. Read back, a number without a leading zero gives 0.
    padded.setPadding(3);
    ASSERT_EQ(padded.getPadding(), 3);
    EXPECT_EQ(json(padded).get<Path>().getPadding(), 0);
    EXPECT_EQ(json(Path("a.0001.exr")).get<Path>().getPadding(), 4);

    // The single frame is written as [-3,-3], and a range with equal ends has to read back as the
    // same run.
    const Path custom("x/y.-0003.exr", options(true, 5));
    const Path customBack = json(custom).get<Path>();
    EXPECT_EQ(customBack.getOptions(), custom.getOptions());
    EXPECT_EQ(customBack.getSeq(), custom.getSeq());
}

TEST(PathJson, Errors)
{
    struct Case { std::string json; bool outOfRange; };
    // A missing key or a number out of range raises out_of_range, a value of the wrong kind
    // type_error. 18446744073709551616.0 is 2 to the power of 64, the first value a 64-bit size_t
    // cannot hold.
    const Case cases[] =
    {
        { R"({"frames":null})", true },
        { R"({"path":"a.exr","options":{"SeqNegative":true}})", true },
        { R"({"path":"a.exr","options":{"SeqMaxDigits":9}})", true },
        // A floating limit beyond size_t is the library's overflow error.
        { R"({"path":"a.exr","options":{"SeqNegative":true,"SeqMaxDigits":1e300}})", true },
        { R"({"path":"a.exr","options":{"SeqNegative":true,"SeqMaxDigits":-1.0}})", true },
        { R"({"path":"a.exr","options":{"SeqNegative":true,"SeqMaxDigits":18446744073709551616.0}})", true },
        // So is a negative integer limit.
        { R"({"path":"a.exr","options":{"SeqNegative":true,"SeqMaxDigits":-1}})", true },
        { R"({"path":5})", false },
        { R"({"path":"a.exr","options":{"SeqNegative":1,"SeqMaxDigits":9}})", false },
        { R"({"path":"a.exr","options":{"SeqNegative":true,"SeqMaxDigits":"9"}})", false },
        { R"({"path":"a.exr","options":[]})", false },
        { R"(["a.exr"])", false },
        { R"("a.exr")", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        // Filled beforehand so that a partial update would show: when the path or options entry is
        // at fault, the old text and runs must remain.
        Path path("/keep/me.0001.exr");
        if (c.outOfRange)
            EXPECT_THROW(json::parse(c.json).get_to(path), json::out_of_range);
        else
            EXPECT_THROW(json::parse(c.json).get_to(path), json::type_error);
        EXPECT_EQ(path.get(), "/keep/me.0001.exr");
        EXPECT_EQ(path.getSeq(), Runs{ FrameSeq(1) });
    }

    // A bad range is only found after the text has been taken.
    Path path("/keep/me.0001.exr");
    // The array lacks its second end. Callers that catch this error can't count on the old path
    // still being there.
    EXPECT_THROW(json::parse(R"({"path":"b.exr","frames":[1]})").get_to(path), json::out_of_range);
    EXPECT_EQ(path.get(), "b.exr");
    // 9223372036854775808 is INT64_MAX + 1 and has to be refused, not wrapped to a negative frame.
    // The path is left without frames because "c.exr" has no number.
    EXPECT_THROW(json::parse(R"({"path":"c.exr","frames":[9223372036854775808,0]})").get_to(path), json::out_of_range);
    EXPECT_EQ(path.get(), "c.exr");
    EXPECT_EQ(path.getFrames(), std::nullopt);
}

TEST(PathJson, Options)
{
    // to_json adds its keys to the object it is given, so "Other" stays; a null value, as in fresh
    // below, becomes an object.
    json j = { { "Other", 1 } };
    to_json(j, options(false, 4));
    EXPECT_EQ(j.dump(), R"({"Other":1,"SeqMaxDigits":4,"SeqNegative":false})");
    EXPECT_TRUE(j["SeqMaxDigits"].is_number_unsigned());
    EXPECT_EQ(j.get<PathOptions>(), options(false, 4));

    json fresh;
    to_json(fresh, PathOptions());
    EXPECT_EQ(fresh.dump(), R"({"SeqMaxDigits":9,"SeqNegative":true})");

    PathOptions out = options(false, 1);
    EXPECT_THROW(json::parse(R"({"SeqNegative":true})").get_to(out), json::out_of_range);

    // A limit is taken when size_t can hold it (a floating one truncated),
    // else refused as an overflow, the limit left as it was.
    struct Case { json limit; std::optional<size_t> read; };
    // Truncation goes towards zero, so -0.5 is accepted as 0 while -1.0 is refused.
    const Case cases[] =
    {
        { 4.0, 4 }, { 4.9, 4 }, { -0.5, 0 },
        { -1.0, std::nullopt }, { 1e300, std::nullopt }, { 18446744073709551616.0, std::nullopt },
        { 0, 0 }, { SIZE_MAX, SIZE_MAX },
        { -1, std::nullopt }, { INT64_MIN, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit.dump());
        const json limit = { { "SeqNegative", true }, { "SeqMaxDigits", c.limit } };
        if (c.read)
        {
            EXPECT_EQ(limit.get<PathOptions>().seqMaxDigits, *c.read);
            // Reads the same limit once more as part of a whole Path.
            EXPECT_EQ(json({ { "path", "a.exr" }, { "options", limit } }).get<Path>().getOptions().seqMaxDigits, *c.read);
        }
        else
        {
            PathOptions target = options(true, 5);
            // Caught by hand because the id matters: a missing key raises out_of_range too, and
            // 406 is the library's id for a number overflow.
            try
            {
                limit.get_to(target);
                ADD_FAILURE() << "read as " << target.seqMaxDigits;
            }
            catch (const json::out_of_range& e)
            {
                EXPECT_EQ(e.id, 406);
            }
            EXPECT_EQ(target.seqMaxDigits, 5u);
        }
    }
}

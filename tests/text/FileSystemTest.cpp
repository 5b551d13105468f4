/*
 * Checks path helpers against tables: splitting into parts, adding a trailing separator, and
 * converting to and from std::filesystem::path. The expected values assume '/' as the native
 * separator, so split keeps a backslash inside a part, while appendSeparator still takes notice of
 * it.
 */
#include "tl/FileSystem.h"

#include <gtest/gtest.h>

using namespace tl::file;

TEST(TextFileSystem, Split)
{
    struct Case
    {
        std::string path;
        std::vector<std::string> expected;
    };
    // The root is a part of its own. Doubled and trailing slashes yield no empty parts, but "."
    // and ".." stay, as nothing is normalized.
    const std::vector<Case> cases = {
        { "/usr/local/bin", { "/", "usr", "local", "bin" } },
        { "/usr/local/bin/", { "/", "usr", "local", "bin" } },
        { "a/b", { "a", "b" } },
        { "/", { "/" } },
        { "", {} },
        { "a/./b", { "a", ".", "b" } },
        { "../a", { "..", "a" } },
        { "a//b", { "a", "b" } },
        { "//a", { "/", "a" } },
        { "a\\b/c", { "a\\b", "c" } },
        { "file.txt", { "file.txt" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(split(toFileSystem(c.path)), c.expected);
    }
}

TEST(TextFileSystem, AppendSeparator)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // A backslash is added only where the text has backslashes and no '/'; mixed text gets '/',
    // even after a final backslash.
    const std::vector<Case> cases = {
        { "", "" },
        { "abc", "abc/" },
        { "a/b", "a/b/" },
        { "a/b/", "a/b/" },
        { "/", "/" },
        { "C:\\x", "C:\\x\\" },
        { "C:\\x\\", "C:\\x\\" },
        { "a\\b/c", "a\\b/c/" },
        { "a/b\\", "a/b\\/" },
        { "C:", "C:/" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(appendSeparator(c.text), c.expected);
    }
}

TEST(TextFileSystem, ConversionsKeepBytes)
{
    // Some texts are invalid UTF-8, so a conversion that decoded and replaced characters would
    // fail.
    const std::vector<std::string> texts = {
        "",
        "/usr/local/bin",
        "relative/dir/",
        "C:\\dir\\file.txt",
        "caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC",
        "invalid\xFF\xFE/\xC3",
        "\x80\x81\x82",
        "a//b/./../c",
    };
    for (const auto& text : texts)
    {
        SCOPED_TRACE(text);
        const std::filesystem::path path = toFileSystem(text);
        EXPECT_EQ(path.native(), text);
        EXPECT_EQ(fromFileSystem(path), text);
        EXPECT_EQ(fromFileSystemGeneric(path), text);
    }
}

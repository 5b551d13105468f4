/*
 * Checks where createTmpDir() places a new folder and how TmpDir owns, moves and removes one. The
 * base comes from TEMP, TMP or TMPDIR, so the fixture clears these process-wide variables before a
 * test and puts them back after it. Tests then point them at folders inside a scratch directory,
 * create folders in the real file system and compare the resulting paths. A folder made by a bare
 * createTmpDir() call is the caller's to delete, while one held by a TmpDir goes with the object.
 */
#include "tl/FileSystem.h"
#include "tl/TmpDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

using namespace tl::file;
namespace fs = std::filesystem;

namespace
{
    // Saves and restores the variables that choose the base folder, and
    // gives each test a scratch folder of its own to point them at.
    class TextTmpDir : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            for (const char* name : { "TEMP", "TMP", "TMPDIR" })
            {
                const char* value = std::getenv(name);
                // getenv() points into the environment, so the value is copied before unsetenv()
                // drops it. nullopt records a variable that was not set, which TearDown() must
                // tell apart from one set to an empty string.
                _saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
                ::unsetenv(name);
            }
            // temp_directory_path() consults the environment as well, so it is called after the
            // three variables are gone.
            std::string pattern = (fs::temp_directory_path() / "tmpdir_test_XXXXXX").string();
            // mkdtemp() writes the chosen characters over the six X in place, so it needs a
            // writable buffer, and pattern holds the real path afterwards.
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            _scratch = pattern;
            fs::create_directory(_scratch / "temp");
            fs::create_directory(_scratch / "tmp");
            fs::create_directory(_scratch / "tmpdir");
        }

        void TearDown() override
        {
            for (const auto& [name, value] : _saved)
            {
                if (value)
                {
                    ::setenv(name.c_str(), value->c_str(), 1);
                }
                else
                {
                    ::unsetenv(name.c_str());
                }
            }
            // The error_code overload reports a failed clean-up through ec instead of throwing out
            // of TearDown().
            std::error_code ec;
            fs::remove_all(_scratch, ec);
        }

        void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

        std::string dir(const char* name) const { return (_scratch / name).string(); }

        fs::path _scratch;
        std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
    };

    // The folder created for a base: directly inside it, six generated characters.
    void expectCreatedIn(const fs::path& created, const fs::path& base)
    {
        EXPECT_TRUE(created.is_absolute()) << created;
        EXPECT_EQ(created.parent_path(), base) << created;
        EXPECT_EQ(created.filename().string().size(), 6U) << created;
        struct stat info;
        ASSERT_EQ(::stat(created.c_str(), &info), 0) << created;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700U);
    }
}

TEST_F(TextTmpDir, BaseFolderChoice)
{
    // nullopt leaves a variable unset, while an empty string sets it to nothing; both must fall
    // through to the next variable.
    struct Case
    {
        std::optional<std::string> temp;
        std::optional<std::string> tmp;
        std::optional<std::string> tmpdir;
        std::string expected; // name of the scratch folder, or an absolute path
    };
    const std::vector<Case> cases = {
        { "temp", "tmp", "tmpdir", "temp" },
        { std::nullopt, "tmp", "tmpdir", "tmp" },
        { std::nullopt, std::nullopt, "tmpdir", "tmpdir" },
        // An empty value names no folder and is skipped.
        { "", "tmp", "tmpdir", "tmp" },
        { "", "", "tmpdir", "tmpdir" },
        { "", "", "", "/tmp" },
        { std::nullopt, std::nullopt, std::nullopt, "/tmp" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ::unsetenv("TEMP");
        ::unsetenv("TMP");
        ::unsetenv("TMPDIR");
        const std::vector<std::pair<const char*, std::optional<std::string>>> values = {
            { "TEMP", c.temp }, { "TMP", c.tmp }, { "TMPDIR", c.tmpdir } };
        for (const auto& [name, value] : values)
        {
            if (value)
            {
                set(name, value->empty() ? std::string() : dir(value->c_str()));
            }
        }
        const fs::path created = createTmpDir();
        const fs::path base = c.expected[0] == '/' ? fs::path(c.expected) : _scratch / c.expected;
        expectCreatedIn(created, base);
        // createTmpDir() returns a plain path with no owner. A folder made in /tmp lies outside
        // the scratch folder, so TearDown() would not reach it.
        fs::remove(created);
    }
}

TEST_F(TextTmpDir, RelativeBaseGivesAbsolutePath)
{
    const fs::path previous = fs::current_path();
    fs::current_path(_scratch);
    set("TEMP", "temp");
    const fs::path created = createTmpDir();
    // The working directory belongs to the whole process. It is put back before the checks, so the
    // path must hold from another folder too, which a relative one would not.
    fs::current_path(previous);
    expectCreatedIn(created, _scratch / "temp");
}

TEST_F(TextTmpDir, BaseEndingInSeparator)
{
    set("TEMP", dir("temp") + "/");
    const fs::path created = createTmpDir();
    EXPECT_TRUE(fs::is_directory(created));
    // The template is the base, a slash and the pattern: nothing is merged.
    EXPECT_EQ(created.string().substr(0, dir("temp").size() + 2), dir("temp") + "//");
    EXPECT_TRUE(fs::equivalent(created.parent_path(), _scratch / "temp"));
}

TEST_F(TextTmpDir, FailureIsAnError)
{
    for (const std::string& base : { dir("missing"), dir("file") })
    {
        SCOPED_TRACE(base);
        // The stream is a temporary and closes at the end of the statement, leaving a regular
        // file. "missing" is never created, so the two passes cover an absent base and one that is
        // no folder.
        std::ofstream(dir("file")) << "x";
        set("TEMP", base);
        EXPECT_THROW(createTmpDir(), fs::filesystem_error);
        EXPECT_THROW(TmpDir(), fs::filesystem_error);
    }
}

TEST_F(TextTmpDir, OwnsAndRemovesItsFolder)
{
    set("TEMP", dir("temp"));
    fs::path kept;
    fs::path outside = _scratch / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    {
        TmpDir a;
        TmpDir b;
        EXPECT_NE(a.getPath(), b.getPath());
        EXPECT_TRUE(fs::is_directory(a.getPath()));
        EXPECT_TRUE(fs::is_directory(b.getPath()));
        kept = a.getPath();

        // Contents go with the folder; a link inside is removed, not followed.
        fs::create_directories(kept / "sub" / "deeper");
        std::ofstream(kept / "sub" / "file.txt") << "data";
        fs::create_directory_symlink(outside, kept / "link");

        b.remove();
        EXPECT_TRUE(b.getPath().empty());
        b.remove();
        EXPECT_TRUE(b.getPath().empty());
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::is_empty(_scratch / "temp"));
}

TEST_F(TextTmpDir, MoveKeepsOneOwner)
{
    set("TEMP", dir("temp"));
    fs::path path;
    {
        TmpDir a;
        path = a.getPath();
        TmpDir b(std::move(a));
        EXPECT_TRUE(a.getPath().empty());
        EXPECT_EQ(b.getPath(), path);
        // The moved-from object holds an empty path, so its remove() must leave alone the folder
        // now owned by b.
        a.remove();
        EXPECT_TRUE(fs::is_directory(path));

        TmpDir c;
        const fs::path replaced = c.getPath();
        // Assignment has to delete the folder c held before, or nothing would own it any more.
        c = std::move(b);
        EXPECT_FALSE(fs::exists(replaced));
        EXPECT_EQ(c.getPath(), path);
        EXPECT_TRUE(fs::is_directory(path));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TextTmpDir, FolderAlreadyGone)
{
    set("TEMP", dir("temp"));
    // From here on the local object hides the fixture's dir(), so TEMP is set first.
    TmpDir dir;
    fs::remove(dir.getPath());
    EXPECT_NO_THROW(dir.remove());
    EXPECT_TRUE(dir.getPath().empty());
}

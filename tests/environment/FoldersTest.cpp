#include "EnvTestUtil.h"

#include <qndFolders.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using qnd_test::EnvGuard;
using qnd_test::EnvValue;
using qnd_test::TempFolder;

namespace
{
    const std::vector<std::string> kFolderVariables = {
        "TMP", "TEMP", "HOME", "USER", "USERNAME", "QUINDLE_STUDIOPATH", "STUDIOPATH"};

    // "@" in a case stands for the fixture folder.
    std::string expand(const std::string& text, const std::string& folder)
    {
        std::string out;
        for (char c : text)
        {
            if (c == '@')
            {
                out += folder;
            }
            else
            {
                out += c;
            }
        }
        return out;
    }

    EnvValue expand(const EnvValue& value, const std::string& folder)
    {
        return value ? EnvValue(expand(*value, folder)) : std::nullopt;
    }

    // A value read from two variables in turn: each case sets or unsets both.
    struct TwoVariables
    {
        const char* name;
        EnvValue first;
        EnvValue second;
        std::string expected;
    };

    void expectFromTwoVariables(
        const char* first, const char* second, std::string (*read)(), const std::vector<TwoVariables>& cases)
    {
        EnvGuard guard(kFolderVariables);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            EnvGuard::set(first, c.first);
            EnvGuard::set(second, c.second);
            EXPECT_EQ(read(), c.expected);
        }
    }

    // What the temporary folder comes to when no variable is usable.
    std::string systemTmp()
    {
        return std::filesystem::is_directory("/usr/tmp") ? "/usr/tmp" : "/tmp";
    }

    // A tree with everything the folder tests trip over: folders, a file,
    // a link to a folder, a link loop and a name too long to look up.
    class QndFolderTree : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            qnd_test::makeFolders(tree / "dir");
            qnd_test::makeFolders(tree / "other");
            qnd_test::makeFolders(tree / "home/ann/Documents/work");
            qnd_test::makeFolders(tree / "a/MyDocumentsArchive");
            qnd_test::makeFolders(tree / "a/My");
            qnd_test::makeFolders(tree / "b/MyDocumentsArchive");
            qnd_test::makeFolders(tree / "locked/sub");
            qnd_test::writeFile(tree / "file", "x");
            std::filesystem::create_directory_symlink(tree / "dir", tree / "linkdir");
            std::filesystem::create_symlink(tree / "loop2", tree / "loop1");
            std::filesystem::create_symlink(tree / "loop1", tree / "loop2");
            // Others may enter the tree but not the locked folder.
            ::chmod(tree.path().c_str(), 0755);
            ::chmod((tree / "locked").c_str(), 0700);
        }

        TempFolder tree;
        EnvGuard guard{kFolderVariables};
        const std::string tooLong = tree.path() + "/" + std::string(300, 'n');
    };
}

TEST(QndFolders, UserName)
{
    expectFromTwoVariables("USER", "USERNAME", qnd::username, {
        {"USER wins", "ann", "bob", "ann"},
        {"empty USER counts", "", "bob", ""},
        {"USERNAME next", std::nullopt, "bob", "bob"},
        {"empty USERNAME counts", std::nullopt, "", ""},
        {"neither", std::nullopt, std::nullopt, "Unknown"},
    });
}

TEST_F(QndFolderTree, TmpPath)
{
    struct Case
    {
        const char* name;
        EnvValue tmp;
        EnvValue temp;
        std::string expected; // "-" for the system's fallback
    };
    const std::string loop = "@/loop1";
    const Case cases[] = {
        {"TMP folder", "@/dir", "@/other", "@/dir"},
        {"TMP kept as given", "@/dir/", std::nullopt, "@/dir/"},
        {"TMP link to a folder", "@/linkdir", std::nullopt, "@/linkdir"},
        {"TMP a file", "@/file", "@/other", "@/other"},
        {"TMP missing", "@/missing", "@/other", "@/other"},
        {"TMP empty", "", "@/other", "@/other"},
        {"TEMP only", std::nullopt, "@/other", "@/other"},
        {"TMP below a file", "@/file/sub", "@/other", "@/other"},
        {"TMP a link loop", loop, "@/other", "@/other"},
        {"TEMP a link loop", std::nullopt, loop, "-"},
        {"TMP too long", tooLong, "@/other", "@/other"},
        {"TEMP too long", std::nullopt, tooLong, "-"},
        {"nothing usable", "@/file", "@/missing", "-"},
        {"nothing set", std::nullopt, std::nullopt, "-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnvGuard::set("TMP", expand(c.tmp, tree.path()));
        EnvGuard::set("TEMP", expand(c.temp, tree.path()));
        const std::string expected = c.expected == "-" ? systemTmp() : expand(c.expected, tree.path());
        EXPECT_EQ(qnd::tmppath(), expected);
    }
}

TEST_F(QndFolderTree, HomePath)
{
    struct Case
    {
        const char* name;
        EnvValue home;
        std::string expected; // "-" for the temporary folder
    };
    const Case cases[] = {
        {"plain home", "@/home/ann", "@/home/ann"},
        {"cut before Documents", "@/home/ann/Documents/work", "@/home/ann/"},
        {"cut at the last Documents", "@/home/ann/Documents/work/Documents", "@/home/ann/Documents/work/"},
        {"substring cut to a folder", "@/a/MyDocumentsArchive", "@/a/My"},
        {"substring cut to nothing", "@/b/MyDocumentsArchive", "-"},
        {"missing folder", "@/nobody", "-"},
        {"a file", "@/file", "-"},
        {"empty", "", "-"},
        {"link loop", "@/loop1", "-"},
        {"too long", tooLong, "-"},
    };
    // A fixed temporary folder tells the fallback apart.
    EnvGuard::set("TMP", tree / "dir");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnvGuard::set("HOME", expand(c.home, tree.path()));
        const std::string expected = c.expected == "-" ? tree / "dir" : expand(c.expected, tree.path());
        EXPECT_EQ(qnd::homepath(), expected);
        EXPECT_EQ(qnd::prefspath(), expected + "/.lumbrin/");
    }
}

TEST_F(QndFolderTree, HomeFromUserDatabaseWhenUnset)
{
    EnvGuard::set("HOME", std::nullopt);
    EnvGuard::set("TMP", tree / "dir");
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->pw_dir, nullptr);
    // Taken as it is: the database's home is not tested for existence.
    EXPECT_EQ(qnd::homepath(), entry->pw_dir);

    // A HOME naming a missing folder gives the temporary folder, not the
    // database's home.
    EnvGuard::set("HOME", tree / "missing");
    EXPECT_EQ(qnd::homepath(), tree / "dir");
}

TEST_F(QndFolderTree, HomeWithoutUserDatabaseEntry)
{
    if (!qnd_test::isRoot())
    {
        GTEST_SKIP() << "needs root to take on a user id without an entry";
    }
    EnvGuard::set("HOME", std::nullopt);
    EnvGuard::set("TMP", tree / "dir");
    const std::string expected = tree / "dir";
    // A user id that the database does not know.
    const unsigned uid = 54321;
    ASSERT_EQ(::getpwuid(uid), nullptr);
    EXPECT_TRUE(qnd_test::runUnprivileged([&] { return qnd::homepath() == expected; }, uid));
}

// A folder that may not be searched makes the file-status query fail with
// something other than "not found": still not a folder, and no exception.
TEST_F(QndFolderTree, UnsearchableFolderIsNoFolder)
{
    // Root's child drops to nobody, for whom 0700 locks the folder; anyone
    // else locks it for themselves.
    if (!qnd_test::isRoot())
    {
        ::chmod((tree / "locked").c_str(), 0);
    }
    const std::string locked = tree / "locked/sub";
    EnvGuard::set("TMP", locked);
    EnvGuard::set("TEMP", tree / "other");
    EnvGuard::set("HOME", locked);
    const std::string other = tree / "other";
    EXPECT_TRUE(qnd_test::runUnprivileged([&] {
        try
        {
            return qnd::tmppath() == other && qnd::homepath() == other &&
                qnd::prefspath() == other + "/.lumbrin/";
        }
        catch (...)
        {
            return false;
        }
    }));
    ::chmod((tree / "locked").c_str(), 0700);
}

TEST(QndFolders, StudioPath)
{
    expectFromTwoVariables("QUINDLE_STUDIOPATH", "STUDIOPATH", qnd::studiopath, {
        {"QUINDLE_STUDIOPATH wins", "/studio", "/other", "/studio/.lumbrin/"},
        {"empty QUINDLE_STUDIOPATH skipped", "", "/other", "/other/.lumbrin/"},
        {"STUDIOPATH alone", std::nullopt, "/other", "/other/.lumbrin/"},
        {"trailing slash kept", "/data/", std::nullopt, "/data//.lumbrin/"},
        {"both empty", "", "", ""},
        {"neither", std::nullopt, std::nullopt, ""},
    });
}

TEST_F(QndFolderTree, IsReadable)
{
    qnd_test::writeFile(tree / "shut", "x");
    ::chmod((tree / "shut").c_str(), 0);
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);
    struct Case
    {
        const char* name;
        std::string path;
        bool readable;
    };
    const Case cases[] = {
        {"empty path", "", false},
        {"a file", "@/file", true},
        {"a folder", "@/dir", true},
        {"a link to a folder", "@/linkdir", true},
        {"missing", "@/missing", false},
        {"a link loop", "@/loop1", false},
        {"no read permission", "@/shut", false},
        // Opens for reading at once, though no one will ever write to it:
        // the child must come back with an answer.
        {"a named pipe without a writer", "@/fifo", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = expand(c.path, tree.path());
        // Permissions only bite an unprivileged user.
        EXPECT_TRUE(qnd_test::runUnprivileged(
            [&] { return qnd::file::isReadable(path) == c.readable; }));
    }
}

#include "EnvTestUtil.h"

#include <qndPrefs.h>

#include <FL/Fl_Preferences.H>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qnd_test::TempFolder;

namespace
{
    const std::string kHeader =
        "; FLTK preferences file format 1.0\n; vendor: lumbrin\n; application: quindle\n";

    // The toolkit's own file: a language, and optionally a value long enough
    // to be written in pieces and an escaped one.
    std::string toolkitFile(bool longValues)
    {
        TempFolder folder;
        {
            Fl_Preferences prefs(folder.path().c_str(), "lumbrin", "quindle");
            Fl_Preferences ui(prefs, "ui");
            ui.set("language_code", "de.UTF-8");
            if (longValues)
            {
                ui.set("recent", std::string(300, 'r').c_str());
                ui.set("note", "two\nlines \\ and a tab\t");
                Fl_Preferences other(prefs, "window/main");
                other.set("x", 10);
            }
        }
        return qnd_test::readFile(folder / "quindle.prefs");
    }

    struct Stamp
    {
        bool exists = false;
        std::string content;
        timespec mtime = {};
    };

    Stamp stamp(const std::string& path)
    {
        Stamp s;
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0)
        {
            return s;
        }
        s.exists = true;
        s.mtime = st.st_mtim;
        if (S_ISREG(st.st_mode))
        {
            s.content = qnd_test::readFile(path);
        }
        return s;
    }

    void expectSame(const Stamp& before, const Stamp& after)
    {
        EXPECT_EQ(before.exists, after.exists);
        EXPECT_EQ(before.content, after.content);
        EXPECT_EQ(before.mtime.tv_sec, after.mtime.tv_sec);
        EXPECT_EQ(before.mtime.tv_nsec, after.mtime.tv_nsec);
    }

    // A time long past, so that any write shows.
    void backdate(const std::string& path)
    {
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    // The language a start-up chooses with the preferences in the folder
    // ".lumbrin" of home, and what it says about them.
    qnd_test::RunResult startIn(const std::string& home, const std::string& tmp)
    {
        return qnd_test::run(QND_PROBE, {"language"}, {"HOME=" + home, "TMP=" + tmp, "PATH=/usr/bin:/bin"});
    }

    std::string ignored(const std::string& path, const std::string& reason)
    {
        return "Preferences ignored: " + path + " " + reason + "\n";
    }
}

TEST(QndPrefsText, WhatTheToolkitReadsSafely)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool safe;
    };
    const std::string a125(125, 'a');
    const std::string k127(127, 'k');
    const std::string ui = kHeader + "[./ui]\n";
    const Case cases[] = {
        {"the toolkit's own file", toolkitFile(false), true},
        {"the toolkit's own file with long and escaped values", toolkitFile(true), true},
        {"empty", "", true},
        {"header only", kHeader, true},
        {"anything in the three skipped lines", "[]\n+x\nk\\", true},
        {"comments, names alone, empty lines, CR LF", kHeader + "[.]\n# c\n; c\nname\n\n\r\n[./ui]\nk:v\r\n", true},
        {"whole escapes", ui + "k:a\\\\b\\n\\101\\x\n", true},
        {"an escape across a continuation", ui + "k:ab\\\n+n\n", true},
        {"a continuation of a continuation", ui + "k:a\n+b\n\n+\n+c\n", true},
        {"an entry set again keeps its last value", ui + k127 + "x:\\\n" + k127 + "y:ok\n", true},
        {"a group path of 127 bytes", kHeader + "[./" + a125 + "]\nk:v\n", true},
        {"a line that just fits", ui + "k:" + std::string(1020, 'v') + "\n", true},

        {"five lines", "[ui]\n[./]\n[.]\n[]\nk:v\n", false},
        {"a group not below the root", ui + "[ui]\nk:v\n", false},
        {"an empty group name", ui + "[]\n", false},
        {"a group without its bracket", ui + "[\n", false},
        {"a group beside the root", ui + "[.b]\n", false},
        {"an empty part in a group path", ui + "[./a//b]\n", false},
        {"a group path ending in a slash", ui + "[./]\n", false},
        {"a group path of 128 bytes", kHeader + "[./" + a125 + "a]\n", false},
        {"a continuation first", kHeader + "+v\n", false},
        {"a continuation after a group line", ui + "k:v\n[./b]\n+v\n", false},
        {"a continuation after a comment", ui + ";c\n+v\n", false},
        {"a continuation after a name alone", ui + "k\n+v\n", false},
        {"a trailing backslash", ui + "k:a\\\n", false},
        {"a cut octal escape", ui + "k:\\1\n", false},
        {"a cut octal escape of two digits", ui + "k:\\12\n", false},
        {"an escape cut by its continuation", ui + "k:\\n\n+\\\n", false},
        {"a line longer than the reader's buffer", ui + "k:" + std::string(1021, 'v') + "\n", false},
        {"a NUL byte", ui + std::string("k:v\0w\n", 6), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qnd::prefs::isSafeText(c.text), c.safe);
    }
}

// Files that made the toolkit's reader crash or read out of bounds: the five
// lines, and small random files found to crash it. Each start-up runs in a
// process of its own, so that a crash is a failure of its case.
TEST(QndPrefs, MalformedFilesAreIgnored)
{
    const std::string cases[] = {
        "[ui]\n[./]\n[.]\n[]\nk:v\n",
        "; h\n; h\n; h\n[\nui:111\n",
        "[./b]\n#bb\n[.]\n;;\n+1\\1\n+1\\1\n+\n",
        "; h\n; h\nab:3\n[.b]\n#a\n+2\r\nkk\n\nui",
        "\n; h\n; h\n[\n#kbk\n",
        "\n\n[]\n[./ui]\r\n;\n+111\r\n+\n",
        kHeader + "[./" + std::string(126, 'c') + "]\n",
        kHeader + "[./ui]\nlanguage_code:de.UTF-8\\1\n",
    };
    for (const auto& text : cases)
    {
        SCOPED_TRACE(text);
        TempFolder home;
        const std::string file = home / ".lumbrin/quindle.prefs";
        qnd_test::makeFolders(home / ".lumbrin");
        qnd_test::writeFile(file, text);
        backdate(file);
        const Stamp before = stamp(file);

        const auto result = startIn(home.path(), home.path());
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "language=en_US.UTF-8\n");
        EXPECT_EQ(result.err, ignored(file, "is malformed"));
        expectSame(before, stamp(file));
    }
}

// Reading the language writes nothing: no folder, no file, no rewrite.
TEST(QndPrefs, ReadingWritesNothing)
{
    struct Case
    {
        const char* name;
        bool folder;
        std::string text; // empty: no file
        std::string language;
    };
    const Case cases[] = {
        {"no folder", false, "", "en_US.UTF-8"},
        {"an empty folder", true, "", "en_US.UTF-8"},
        {"no group ui", true, kHeader + "[.]\n[./window]\nx:1\n", "en_US.UTF-8"},
        {"no language", true, kHeader + "[./ui]\nother:1\n", "en_US.UTF-8"},
        {"a language", true, toolkitFile(false), "de.UTF-8"},
        {"a language among long values", true, toolkitFile(true), "de.UTF-8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const std::string folder = home / ".lumbrin";
        const std::string file = folder + "/quindle.prefs";
        if (c.folder)
        {
            qnd_test::makeFolders(folder);
        }
        if (!c.text.empty())
        {
            qnd_test::writeFile(file, c.text);
            backdate(file);
        }
        if (c.folder)
        {
            backdate(folder);
        }
        const Stamp folderBefore = stamp(folder);
        const Stamp fileBefore = stamp(file);

        const auto result = startIn(home.path(), home.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "language=" + c.language + "\n");
        EXPECT_EQ(result.err, "");
        expectSame(folderBefore, stamp(folder));
        expectSame(fileBefore, stamp(file));
    }
}

// With HOME unusable the preferences folder is in the temporary folder, where
// anyone can plant things. Preferences are read only from a folder and a
// file of the user's own that no one else can write, never through a link.
TEST(QndPrefs, OnlyPrivatePlacesAreRead)
{
    struct Case
    {
        const char* name;
        void (*prepare)(const TempFolder&, const std::string& text);
        std::string refused; // relative to the temporary folder; empty: read
        std::string reason;
    };
    const Case cases[] = {
        {"a private folder",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / ".lumbrin");
             ::chmod((t / ".lumbrin").c_str(), 0700);
             qnd_test::writeFile(t / ".lumbrin/quindle.prefs", text);
         },
         "", ""},
        {"a folder of the user's own group",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / ".lumbrin");
             ::chown((t / ".lumbrin").c_str(), ::geteuid(), ::getegid());
             ::chmod((t / ".lumbrin").c_str(), 0775);
             qnd_test::writeFile(t / ".lumbrin/quindle.prefs", text);
         },
         "", ""},
        {"a link to a file elsewhere",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / ".lumbrin");
             qnd_test::makeFolders(t / "outside");
             qnd_test::writeFile(t / "outside/target", text);
             std::filesystem::create_symlink(t / "outside/target", t / ".lumbrin/quindle.prefs");
         },
         ".lumbrin/quindle.prefs", "is a symbolic link"},
        {"a dangling link",
         [](const TempFolder& t, const std::string&) {
             qnd_test::makeFolders(t / ".lumbrin");
             qnd_test::makeFolders(t / "outside");
             std::filesystem::create_symlink(t / "outside/created", t / ".lumbrin/quindle.prefs");
         },
         ".lumbrin/quindle.prefs", "is a symbolic link"},
        {"a folder that is a link",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / "outside");
             qnd_test::writeFile(t / "outside/quindle.prefs", text);
             std::filesystem::create_directory_symlink(t / "outside", t / ".lumbrin");
         },
         ".lumbrin", "is a symbolic link"},
        {"a folder anyone can write",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / ".lumbrin");
             qnd_test::writeFile(t / ".lumbrin/quindle.prefs", text);
             ::chmod((t / ".lumbrin").c_str(), 0777);
         },
         ".lumbrin", "can be written by other users"},
        {"a sticky folder anyone can write",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / ".lumbrin");
             qnd_test::writeFile(t / ".lumbrin/quindle.prefs", text);
             ::chmod((t / ".lumbrin").c_str(), 01777);
         },
         ".lumbrin", "can be written by other users"},
        {"a file anyone can write",
         [](const TempFolder& t, const std::string& text) {
             qnd_test::makeFolders(t / ".lumbrin");
             qnd_test::writeFile(t / ".lumbrin/quindle.prefs", text);
             ::chmod((t / ".lumbrin/quindle.prefs").c_str(), 0666);
         },
         ".lumbrin/quindle.prefs", "can be written by other users"},
        {"a named pipe",
         [](const TempFolder& t, const std::string&) {
             qnd_test::makeFolders(t / ".lumbrin");
             ::mkfifo((t / ".lumbrin/quindle.prefs").c_str(), 0600);
         },
         ".lumbrin/quindle.prefs", "is not a plain file"},
        {"a folder in the file's place",
         [](const TempFolder& t, const std::string&) { qnd_test::makeFolders(t / ".lumbrin/quindle.prefs"); },
         ".lumbrin/quindle.prefs", "is not a plain file"},
        {"a file in the folder's place",
         [](const TempFolder& t, const std::string& text) { qnd_test::writeFile(t / ".lumbrin", text); },
         ".lumbrin", "is not a folder"},
    };
    const std::string text = toolkitFile(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        c.prepare(tmp, text);
        const Stamp target = stamp(tmp / "outside/target");

        const auto result = startIn(tmp / "missing", tmp.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        if (c.refused.empty())
        {
            EXPECT_EQ(result.out, "language=de.UTF-8\n");
            EXPECT_EQ(result.err, "");
        }
        else
        {
            EXPECT_EQ(result.out, "language=en_US.UTF-8\n");
            EXPECT_EQ(result.err, ignored(tmp / c.refused, c.reason));
        }
        expectSame(target, stamp(tmp / "outside/target"));
        EXPECT_FALSE(std::filesystem::exists(tmp / "outside/created"));
    }
}

// Root runs the start-up with preferences that another user put there.
TEST(QndPrefs, PlacesOfAnotherUserAreNotRead)
{
    if (!qnd_test::isRoot())
    {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    struct Case
    {
        const char* name;
        std::string owned; // what another user owns, relative to the folder
        uid_t uid;
        gid_t gid;
        mode_t mode;
        std::string refused;
        std::string reason;
    };
    const uid_t nobody = 65534;
    const Case cases[] = {
        {"a folder of another user", ".lumbrin", nobody, nobody, 0755, ".lumbrin", "belongs to another user"},
        {"a file of another user", ".lumbrin/quindle.prefs", nobody, nobody, 0644, ".lumbrin/quindle.prefs",
         "belongs to another user"},
        {"a folder another group can write", ".lumbrin", 0, nobody, 0775, ".lumbrin",
         "can be written by other users"},
    };
    const std::string text = toolkitFile(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        qnd_test::makeFolders(tmp / ".lumbrin");
        qnd_test::writeFile(tmp / ".lumbrin/quindle.prefs", text);
        ASSERT_EQ(::chown((tmp / c.owned).c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod((tmp / c.owned).c_str(), c.mode), 0);

        const auto result = startIn(tmp / "missing", tmp.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "language=en_US.UTF-8\n");
        EXPECT_EQ(result.err, ignored(tmp / c.refused, c.reason));
        EXPECT_EQ(qnd_test::readFile(tmp / ".lumbrin/quindle.prefs"), text);
    }
}

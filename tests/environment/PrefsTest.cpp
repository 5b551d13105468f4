#include "EnvTestUtil.h"

#include <qndPrefs.h>

#include <FL/Fl_Preferences.H>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qnd_test::TempFolder;

namespace
{
    const std::string kHeader =
        "; FLTK preferences file format 1.0\n; vendor: lumbrin\n; application: quindle\n";

    // A file written by the toolkit itself, with the language de.UTF-8 and
    // what fill sets.
    std::string writtenFile(const std::function<void(Fl_Preferences&)>& fill)
    {
        TempFolder folder;
        {
            Fl_Preferences prefs(folder.path().c_str(), "lumbrin", "quindle");
            Fl_Preferences ui(prefs, "ui");
            ui.set("language_code", "de.UTF-8");
            fill(prefs);
        }
        return qnd_test::readFile(folder / "quindle.prefs");
    }

    // The toolkit's own file: a language, and optionally a value long enough
    // to be written in pieces and an escaped one.
    std::string toolkitFile(bool longValues)
    {
        return writtenFile([longValues](Fl_Preferences& prefs) {
            if (longValues)
            {
                Fl_Preferences ui(prefs, "ui");
                ui.set("recent", std::string(300, 'r').c_str());
                ui.set("note", "two\nlines \\ and a tab\t");
                Fl_Preferences other(prefs, "window/main");
                other.set("x", 10);
            }
        });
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
    qnd_test::RunResult startIn(const std::string& home, const std::string& tmp, const std::string& temp = "")
    {
        std::vector<std::string> env = {"HOME=" + home, "TMP=" + tmp, "PATH=/usr/bin:/bin"};
        if (!temp.empty())
        {
            env.push_back("TEMP=" + temp);
        }
        return qnd_test::run(QND_PROBE, {"language"}, env);
    }

    std::string ignored(const std::string& path, const std::string& reason)
    {
        return "Preferences ignored: " + path + " " + reason + "\n";
    }

    // An entry to get, and the size of the buffer to get it in.
    struct Query
    {
        std::string group;
        std::string key;
        int size;
    };

    // What the toolkit's own reader makes of a file: it reads it in a child
    // process, so that a crash or an abort is an answer, and gets the
    // entries asked for.
    struct ToolkitReading
    {
        bool survived = false;
        std::vector<std::string> values;
    };

    ToolkitReading toolkitReads(const std::string& text, const std::vector<Query>& queries)
    {
        TempFolder folder;
        qnd_test::writeFile(folder / "quindle.prefs", text);
        int out[2];
        if (::pipe(out) != 0)
        {
            return ToolkitReading();
        }
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close(out[0]);
            const rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            Fl_Preferences prefs(folder.path().c_str(), "lumbrin", "quindle");
            bool written = true;
            for (const Query& query : queries)
            {
                Fl_Preferences entries(prefs, query.group.c_str());
                std::vector<char> value(query.size);
                entries.get(query.key.c_str(), value.data(), "", query.size);
                written = written && ::write(out[1], value.data(), std::strlen(value.data()) + 1) > 0;
            }
            ::_exit(written ? 0 : 1); // leaves without writing the file back
        }
        ::close(out[1]);
        std::string all;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        {
            all.append(buffer, n);
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ToolkitReading reading;
        reading.survived = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        {
            reading.values.push_back(all.substr(start, end - start));
        }
        return reading;
    }

    // The same entries as read here.
    std::vector<std::string> readsHere(const std::string& text, const std::vector<Query>& queries, bool& safe)
    {
        std::vector<std::string> values;
        safe = true;
        for (const Query& query : queries)
        {
            const qnd::prefs::Reading reading =
                qnd::prefs::readText(text, query.group.c_str(), query.key.c_str(), query.size);
            safe = safe && reading.safe;
            values.push_back(reading.value);
        }
        return values;
    }
}

// The toolkit's reader as a plain model: which files it takes, and the
// value of "k" in group "ui" it then gives (a buffer of 32 bytes). Each row
// is checked against the toolkit's reader too: a file taken gives it the
// same value, and one refused crashes it, unless it overruns a buffer (reads
// past a value, or builds a group path past its buffer), which shows from
// outside only where the C library checks it.
TEST(QndPrefsText, WhatTheToolkitReads)
{
    enum Toolkit
    {
        Takes,
        Dies,
        Overruns,
    };
    struct Case
    {
        const char* name;
        std::string text;
        Toolkit toolkit;
        std::string value;
    };
    const std::string a125(125, 'a');
    const std::string k127(127, 'k');
    const std::string v1021(1021, 'v');
    const std::string ui = kHeader + "[./ui]\n";
    const Case cases[] = {
        {"the toolkit's own file", toolkitFile(false), Takes, ""},
        {"the toolkit's own file with long and escaped values", toolkitFile(true), Takes, ""},
        {"empty", "", Takes, ""},
        {"header only", kHeader, Takes, ""},
        {"anything in the three skipped lines", "[]\n+x\nk\\", Takes, ""},
        {"comments, names alone, empty lines, CR LF", kHeader + "[.]\n# c\n; c\nname\n\n\r\n[./ui]\nk:v\r\n", Takes,
         "v"},
        {"a name alone is an empty value", ui + "k:v\nk\n", Takes, ""},
        {"an entry set again keeps its last value", ui + "k:a\nk:b\n", Takes, "b"},
        {"names are cut to 127 bytes", ui + k127 + "x:\\\n" + k127 + "y:ok\n", Takes, ""},

        // Groups: the root and any path below it, up to 127 bytes.
        {"the group of an empty name", kHeader + "[./]\nk:x\n[./ui]\nk:v\n", Takes, "v"},
        {"a group path ending in a slash", kHeader + "[./ui/]\nk:x\n[./ui]\nk:v\n", Takes, "v"},
        {"an empty part in a group path", kHeader + "[./ui//b]\nk:x\n[./ui]\nk:v\n[./ui/]\nk:y\n", Takes, "v"},
        {"a group read twice", ui + "k:v\n[./b]\n[./ui]\nj:w\n", Takes, "v"},
        {"a group line ends at a CR or a bracket", kHeader + "[./ui\r]\nk:v\n[./ui]b]\nj:w\n", Takes, "v"},
        {"a group path of 127 bytes", kHeader + "[./" + a125 + "]\nk:v\n", Takes, ""},
        {"a group path of 128 bytes", kHeader + "[./" + a125 + "a]\n", Overruns, ""},
        {"a group path of 128 bytes below one that fits", kHeader + "[./" + a125 + "/b]\n", Overruns, ""},
        {"five lines", "[ui]\n[./]\n[.]\n[]\nk:v\n", Dies, ""},

        // A group line that gives no group: harmless unless something follows.
        {"an empty group name at the end", ui + "k:v\n[]\n", Takes, "v"},
        {"a group without its bracket at the end", ui + "k:v\n[\n", Takes, "v"},
        {"a group beside the root, then only empty lines and a group", ui + "k:v\n[.b]\n\n\r\n[./c]\nj:1\n", Takes,
         "v"},
        {"an empty group name before an entry", ui + "[]\nk:v\n", Dies, ""},
        {"a group not below the root before an entry", ui + "[ui]\nk:v\n", Dies, ""},
        {"a group beside the root before a comment", ui + "[.b]\n;c\n", Dies, ""},
        {"a group without its bracket before a name alone", ui + "[\nk\n", Dies, ""},
        {"a group not below the root before a continuation", ui + "k:v\n[ui]\n+v\n", Dies, ""},

        // Continuations: the entry set last, by its place in the group.
        {"a continuation of a continuation", ui + "k:a\n+b\n\n+\n+c\n", Takes, "abc"},
        {"a continuation first", kHeader + "+v\n" + "[./ui]\nk:v\n", Takes, "v"},
        {"a continuation first in its group", ui + "+v\nk:w\n", Takes, "w"},
        {"a continuation after a group line", ui + "k:v\n[./b]\n+w\n", Takes, "v"},
        {"a continuation after a name alone", ui + "k\n+v\n", Takes, "v"},
        {"a continuation lands on the same place in another group", ui + "k:v\n[./b]\nj:1\n[./ui]\n+w\n", Takes,
         "vw"},
        {"a continuation after a comment seen before", ui + ";c\nk:v\n;c\n+w\n", Takes, "vw"},
        {"a continuation after a comment", ui + ";c\n+v\n", Dies, ""},
        {"a continuation after a hash comment", ui + "#c\n+v\n", Dies, ""},

        // Lines longer than the reader's buffer come in pieces.
        {"a line that just fits", ui + "k:" + v1021.substr(1) + "\n", Takes, std::string(31, 'v')},
        {"a line in two pieces", ui + "k:" + v1021 + "w:x\n", Takes, std::string(31, 'v')},
        {"the second piece of a line is a line of its own", ui + std::string(1023, 'x') + "k:v\n", Takes, "v"},
        {"a piece of a line that is a comment", ui + "k:" + v1021 + ";c\n+x\n", Dies, ""},

        // Values: escapes decoded as the toolkit does, whole ones only.
        {"whole escapes", ui + "k:a\\\\b\\n\\101\\r\n", Takes, "a\\b\nA\r"},
        {"an unknown escape is dropped", ui + "k:a\\xb\n", Takes, "ab"},
        {"an octal escape takes any three bytes", ui + "k:\\9\\\\\\e\n", Takes, "\xcc"},
        {"a decoded NUL ends the value", ui + "k:a\\000b\n", Takes, "a"},
        {"an escape across a continuation", ui + "k:ab\\\n+n\n", Takes, "ab\n"},
        {"a value cut to 31 bytes", ui + "k:" + std::string(40, 'v') + "\n", Takes, std::string(31, 'v')},
        {"a NUL byte ends a line", ui + std::string("k:v\0w\n", 6), Takes, "v"},
        {"a trailing backslash", ui + "k:a\\\n", Overruns, ""},
        {"a cut octal escape", ui + "k:\\1\n", Overruns, ""},
        {"a cut octal escape of two digits", ui + "k:\\12\n", Overruns, ""},
        {"an escape cut by its continuation", ui + "k:\\n\n+\\\n", Overruns, ""},
        {"a cut escape in another entry", ui + "k:v\n[./b]\nj:\\\n", Overruns, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qnd::prefs::Reading reading = qnd::prefs::readText(c.text, "ui", "k", 32);
        EXPECT_EQ(reading.safe, c.toolkit == Takes);
        EXPECT_EQ(reading.value, c.value);
        EXPECT_EQ(qnd::prefs::isSafeText(c.text), c.toolkit == Takes);
        if (c.toolkit != Overruns)
        {
            const ToolkitReading toolkit = toolkitReads(c.text, {{"ui", "k", 32}});
            EXPECT_EQ(toolkit.survived, c.toolkit == Takes);
            if (c.toolkit == Takes)
            {
                EXPECT_EQ(toolkit.values, std::vector<std::string>{c.value});
            }
        }
    }
}

namespace
{
    // Random preferences written through the toolkit, of the kinds users
    // keep: nested groups (also "", "recent/" and "a//b"), short names, long
    // paths as names (settings kept per file), names that begin with "+",
    // names that begin with "[" (as the last entry of their group, with a
    // short value), texts with any bytes, numbers, and the language.
    // Risky names too when asked: ";", "#" and "[" before any value.
    class RandomPrefs
    {
    public:
        explicit RandomPrefs(unsigned seed, bool risky = false) : _random(seed), _risky(risky) {}

        // Writes a file and tells one entry in it to read back.
        std::string write(std::string& group, std::string& key)
        {
            TempFolder folder;
            group = "ui";
            key = "language_code";
            {
                Fl_Preferences prefs(folder.path().c_str(), "lumbrin", "quindle");
                // Each group is filled once, so that a name with "[" stays
                // its last entry.
                std::set<std::string> filled;
                if (number(0, 4) != 0)
                {
                    Fl_Preferences ui(prefs, "ui");
                    setValue(ui, "language_code", false);
                    filled.insert("ui");
                }
                const int groups = number(1, 6);
                for (int g = 0; g < groups; ++g)
                {
                    const std::string name = groupName();
                    if (!filled.insert(name).second)
                    {
                        continue;
                    }
                    Fl_Preferences entries(prefs, name.c_str());
                    const int count = number(0, 8);
                    for (int e = 0; e < count; ++e)
                    {
                        const bool last = e == count - 1;
                        const std::string k = entryName(last);
                        setValue(entries, k, k[0] == '/' || (k[0] == '[' && !_risky));
                        if (number(0, 3) == 0)
                        {
                            group = name;
                            key = k;
                        }
                    }
                }
            }
            return qnd_test::readFile(folder / "quindle.prefs");
        }

    private:
        int number(int low, int high)
        {
            return std::uniform_int_distribution<int>(low, high)(_random);
        }

        std::string pick(const std::vector<std::string>& choices)
        {
            return choices[number(0, static_cast<int>(choices.size()) - 1)];
        }

        std::string text(int length, const std::string& alphabet)
        {
            std::string t;
            while (static_cast<int>(t.size()) < length)
            {
                t += alphabet[number(0, static_cast<int>(alphabet.size()) - 1)];
            }
            return t;
        }

        std::string groupName()
        {
            std::string name = pick({"ui", "window", "recent", "files", "Ansicht \xc3\xbc", "v1.2", "", "a b"});
            for (int parts = number(0, 2); parts > 0; --parts)
            {
                name += pick({"/", "/", "//"}) + pick({"ui", "main", "recent", "x", ""});
            }
            return number(0, 5) == 0 ? name + "/" : name;
        }

        std::string entryName(bool last)
        {
            switch (number(0, _risky ? 5 : 4))
            {
            case 0:
            case 1:
                return pick({"x", "width", "language_code", "last dir", "zoom", "caf\xc3\xa9", "k:v"});
            case 2:
                return "/" + text(number(900, 1100), "abcdefghijklmnopqrstuvwxyz0123456789/._-");
            case 3:
                return "+" + pick({"first", "x", "language_code"});
            case 4:
                return last || _risky ? "[" + pick({"recent]", "x", "./ui]"}) : "y";
            default:
                return pick({";", "#", "["}) + pick({"note", "x", ""});
            }
        }

        void setValue(Fl_Preferences& entries, const std::string& key, bool plain)
        {
            const std::string any = std::string("abc XYZ=.:;#[]+\\\n\r\t\x7f") + "\xc3\xa9\xe2\x82\xac";
            switch (number(0, plain ? 1 : 5))
            {
            case 0:
                entries.set(key.c_str(), "frame=1001 zoom=1.5");
                break;
            case 1:
                entries.set(key.c_str(), text(number(0, 12), "abcdefgh.=_ 0123").c_str());
                break;
            case 2:
                entries.set(key.c_str(), pick({"de.UTF-8", "pt_BR.UTF-8", "zh-CN.UTF-8", "fran\xc3\xa7" "ais",
                                                "", "C", std::string(40, 'l')}).c_str());
                break;
            case 3:
                entries.set(key.c_str(), number(-100000, 100000));
                break;
            case 4:
                entries.set(key.c_str(), number(0, 1000) / 7.0);
                break;
            default:
                entries.set(key.c_str(), text(number(1, 300), any).c_str());
                break;
            }
        }

        std::mt19937 _random;
        bool _risky;
    };

    // Random lines in the forms the toolkit's reader knows, and the ways
    // they go wrong: groups that are no group or too long, continuations,
    // comments, names alone, cut escapes, long lines, CR and NUL bytes.
    std::string randomText(std::mt19937& random)
    {
        const auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const std::vector<std::string> lines = {
            "[./ui]", "[./ui]", "[.]", "[./]", "[./a//b]", "[./ui/]", "[ui]", "[]", "[", "[.b]", "[./ui]x]",
            "[./" + std::string(125, 'g') + "]", "[./" + std::string(126, 'g') + "]", "+", "+v", "+\\", "+n",
            "+\\101", ";c", "#c", ";c:v", "k", "k:v", "k:", "k:\\", "k:\\1", "k:\\12", "k:\\123", "k:a\\nb",
            "k:\\\\", "k:\\x", "k:\\000", "j:w", "language_code:de", std::string(127, 'k') + "a:1",
            std::string(127, 'k') + "b:2", "k:" + std::string(1030, 'v'), std::string(1023, 'x') + ";c",
            std::string("k:a\0b", 5), "k:v\r", "\r", "",
        };
        std::string text = kHeader + (number(0, 3) == 0 ? "" : "[./ui]\n");
        for (int n = number(0, 10); n > 0; --n)
        {
            text += lines[number(0, static_cast<int>(lines.size()) - 1)] + "\n";
        }
        return text;
    }
}

// Whatever the toolkit writes of what users keep, it reads back cleanly: such
// files are taken, and give the value the toolkit's reader gives.
TEST(QndPrefsText, FilesTheToolkitWritesAreRead)
{
    RandomPrefs prefs(20240611);
    for (int i = 0; i < 300; ++i)
    {
        std::string group;
        std::string key;
        const std::string text = prefs.write(group, key);
        SCOPED_TRACE(text);
        SCOPED_TRACE(group + " " + key);
        const std::vector<Query> queries = {
            {"ui", "language_code", 32}, {"ui", "language_code", 2048}, {group, key, 32}, {group, key, 2048}};
        bool safe = false;
        const std::vector<std::string> values = readsHere(text, queries, safe);
        const ToolkitReading toolkit = toolkitReads(text, queries);
        ASSERT_TRUE(toolkit.survived);
        ASSERT_TRUE(safe);
        ASSERT_EQ(values, toolkit.values);
    }
}

// Any file: one that crashes or aborts the toolkit's reader is refused, and
// one taken gives the value the toolkit's reader gives.
TEST(QndPrefsText, FilesTheToolkitCannotReadAreRefused)
{
    RandomPrefs prefs(7, true);
    std::mt19937 random(11);
    int died = 0;
    for (int i = 0; i < 600; ++i)
    {
        std::string group = "ui";
        std::string key = "k";
        const std::string text = i % 3 == 0 ? prefs.write(group, key) : randomText(random);
        SCOPED_TRACE(text);
        SCOPED_TRACE(group + " " + key);
        const std::vector<Query> queries = {{group, key, 32}, {"ui", "language_code", 32}};
        bool safe = false;
        const std::vector<std::string> values = readsHere(text, queries, safe);
        const ToolkitReading toolkit = toolkitReads(text, queries);
        if (!toolkit.survived)
        {
            ++died;
            ASSERT_FALSE(safe);
        }
        if (safe)
        {
            ASSERT_TRUE(toolkit.survived);
            ASSERT_EQ(values, toolkit.values);
        }
    }
    // The cases reach the faults.
    EXPECT_GT(died, 50);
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

// Files the toolkit writes of what users keep give the language at start-up,
// without a warning.
TEST(QndPrefs, FilesTheToolkitWritesGiveTheLanguage)
{
    struct Case
    {
        const char* name;
        void (*fill)(Fl_Preferences&);
    };
    const Case cases[] = {
        {"a group of an empty name", [](Fl_Preferences& p) { Fl_Preferences(p, "").set("a", "1"); }},
        {"a group name ending in a slash", [](Fl_Preferences& p) { Fl_Preferences(p, "recent/").set("b", "2"); }},
        {"a group name with an empty part", [](Fl_Preferences& p) { Fl_Preferences(p, "a//b").set("c", "3"); }},
        {"settings kept per file",
         [](Fl_Preferences& p) {
             Fl_Preferences files(p, "files");
             for (std::size_t length : {960, 1000, 1010, 1100, 2100})
             {
                 files.set(("/" + std::string(length - 1, 'p')).c_str(), "frame=1001 zoom=1.5");
             }
         }},
        {"a name beginning with a plus first in its group",
         [](Fl_Preferences& p) {
             Fl_Preferences plus(p, "plus");
             plus.set("+first", "v");
             plus.set("x", "1");
         }},
        {"a name beginning with a bracket",
         [](Fl_Preferences& p) { Fl_Preferences(p, "recent").set("[recent]", "short"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder home;
        qnd_test::makeFolders(home / ".lumbrin");
        qnd_test::writeFile(home / ".lumbrin/quindle.prefs", writtenFile(c.fill));

        const auto result = startIn(home.path(), home.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "language=de.UTF-8\n");
        EXPECT_EQ(result.err, "");
    }
}

namespace
{
    // A folder whose path is length bytes long, holding a file of every
    // one-letter name with another language.
    std::string longFolder(const TempFolder& t, std::size_t length)
    {
        std::string path = t.path();
        while (path.size() < length)
        {
            path += "/" + std::string(std::min<std::size_t>(200, length - path.size() - 1), 'd');
        }
        qnd_test::makeFolders(path);
        for (char c : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        {
            qnd_test::writeFile(path + "/" + c, kHeader + "[./ui]\nlanguage_code:xx.UTF-8\n");
        }
        return path;
    }
}

// The language comes from the checked file alone, whatever the temporary
// folders are; the log keeps to its own folder (TMP here).
TEST(QndPrefs, TheTemporaryFolderPlaysNoPart)
{
    struct Case
    {
        const char* name;
        // Prepares TEMP in the folder given; returns its value.
        std::string (*prepare)(const TempFolder&);
    };
    const Case cases[] = {
        {"missing", [](const TempFolder& t) { return t / "missing"; }},
        {"a file",
         [](const TempFolder& t) {
             qnd_test::writeFile(t / "file", "");
             return t / "file";
         }},
        {"a dangling link",
         [](const TempFolder& t) {
             std::filesystem::create_symlink(t / "gone", t / "link");
             return t / "link";
         }},
        {"not writable",
         [](const TempFolder& t) {
             qnd_test::makeFolders(t / "closed");
             ::chmod((t / "closed").c_str(), 0500);
             return t / "closed";
         }},
        {"2,030 characters", [](const TempFolder& t) { return longFolder(t, 2030); }},
        {"2,043 characters", [](const TempFolder& t) { return longFolder(t, 2043); }},
        {"2,045 characters", [](const TempFolder& t) { return longFolder(t, 2045); }},
        {"3,000 characters", [](const TempFolder& t) { return longFolder(t, 3000); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder home;
        TempFolder log;
        TempFolder temp;
        qnd_test::makeFolders(home / ".lumbrin");
        qnd_test::writeFile(home / ".lumbrin/quindle.prefs", toolkitFile(false));
        const std::string value = c.prepare(temp);
        ASSERT_EQ(value.size() >= 2030, std::string(c.name).find("characters") != std::string::npos);

        const auto result = startIn(home.path(), log.path(), value);
        EXPECT_EQ(result.signal, 0);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "language=de.UTF-8\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(std::filesystem::exists(log / "quindle.debug.log"));
        ::chmod((temp / "closed").c_str(), 0700);
    }
}

// The language is found in time that grows with the file, not with its square:
// the same entry read after a group of 10,000 entries and of 100,000, measured
// by this thread's CPU time (which load does not inflate), each the best of
// three taken in turns. A reader that grows with the square gives about 100.
TEST(QndPrefs, ReadingGrowsWithTheFileNotItsSquare)
{
    auto fileOf = [](int entries)
    {
        std::string text = kHeader + "[./ui]\n";
        for (int i = 0; i < entries; ++i)
        {
            text += "frame" + std::to_string(i) + ":/shots/a/plate." + std::to_string(i) + ".exr\n";
        }
        return text + "language_code:de.UTF-8\n";
    };
    TempFolder small, large;
    qnd_test::writeFile(small / "quindle.prefs", fileOf(10000));
    qnd_test::writeFile(large / "quindle.prefs", fileOf(100000));

    auto cpuSeconds = []
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    auto timed = [&](const TempFolder& folder)
    {
        const double start = cpuSeconds();
        EXPECT_EQ(qnd::readPreference(folder.path(), "ui", "language_code", 32), "de.UTF-8");
        return cpuSeconds() - start;
    };
    double bestSmall = 1e9, bestLarge = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        bestSmall = std::min(bestSmall, timed(small));
        bestLarge = std::min(bestLarge, timed(large));
    }
    EXPECT_LT(bestLarge / bestSmall, 30.0) << bestSmall << " s for 10,000 entries, " << bestLarge << " s for 100,000";
}

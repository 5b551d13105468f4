#include "EnvTestUtil.h"

#include <FL/Fl_Preferences.H>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using qnd_test::TempFolder;

namespace
{
    struct Start
    {
        const char* name;
        const char* preference; // null: none
        std::vector<std::string> env;
        std::string languageLine;
        std::string noneWord;
    };

    void setPreference(const std::string& home, const char* language)
    {
        Fl_Preferences prefs((home + "/.lumbrin/").c_str(), "lumbrin", "quindle");
        Fl_Preferences ui(prefs, "ui");
        ui.set("language_code", language);
    }
}

// The program's start-up, as a person runs it without a display: the folders
// it found and the language it chose, on the console and in its log file.
TEST(Auxdesk, StartsWithoutDisplay)
{
    const Start starts[] = {
        {"preference", "de.UTF-8", {"LANG=es_ES.UTF-8"}, "  Sprache: de.UTF-8\n", "keiner"},
        {"LANGUAGE_CODE", "de.UTF-8", {"LANGUAGE_CODE=es.UTF-8"}, "  Idioma: es.UTF-8\n", "ninguna"},
        {"system locale", nullptr, {"LANG=es_ES.UTF-8"}, "  Idioma: es_ES.UTF-8\n", "ninguna"},
        {"nothing chosen", nullptr, {}, "  Language: en_US.UTF-8\n", "none"},
        {"empty DISPLAY", nullptr, {"DISPLAY="}, "  Language: en_US.UTF-8\n", "none"},
    };
    for (const auto& s : starts)
    {
        SCOPED_TRACE(s.name);
        TempFolder home;
        if (s.preference)
        {
            setPreference(home.path(), s.preference);
        }
        std::vector<std::string> env = {
            "HOME=" + home.path(), "TMP=" + home.path(), "USER=ann",
            std::string("QUINDLE_ROOT=") + QND_FIXTURE_ROOT};
        env.insert(env.end(), s.env.begin(), s.env.end());

        const auto result = qnd_test::run(AUXDESK, {}, env);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("auxdesk 1.8.6\n", 0), 0u) << result.out;
        EXPECT_NE(result.out.find(s.languageLine), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(std::string("  Root folder: ") + QND_FIXTURE_ROOT + "\n"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(": " + s.noneWord + "\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("  User: ann\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(": " + home / "quindle.debug.log\n"), std::string::npos) << result.out;
        // Everything printed is in the log file too.
        EXPECT_EQ(qnd_test::readFile(home / "quindle.debug.log"), result.out);
    }
}

TEST(Auxdesk, RootFromItsOwnLocation)
{
    TempFolder home;
    const auto result = qnd_test::run(AUXDESK, {}, {"HOME=" + home.path(), "TMP=" + home.path()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto root = std::filesystem::canonical(AUXDESK).parent_path().parent_path();
    EXPECT_NE(result.out.find("  Root folder: " + root.string() + "\n"), std::string::npos) << result.out;
}

// The log file is shown only when it is being written.
TEST(Auxdesk, LogFileShownOnlyWhenWritten)
{
    TempFolder home;
    qnd_test::makeFolders(home / "quindle.debug.log");
    const auto result = qnd_test::run(
        AUXDESK, {}, {"HOME=" + home.path(), "TMP=" + home.path(), std::string("QUINDLE_ROOT=") + QND_FIXTURE_ROOT});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string failed = home / "quindle.debug.log failed!\n";
    EXPECT_EQ(result.err, failed + failed + failed);
    EXPECT_NE(result.out.find("  Log file: none\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("quindle.debug.log"), std::string::npos) << result.out;
}

// A display asked for that cannot be opened is a failure, said after the
// summary; -display is the toolkit's and counts as much as DISPLAY.
TEST(Auxdesk, DisplayThatCannotBeOpened)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
    };
    std::vector<Case> cases = {
        {"DISPLAY", {}, {"DISPLAY=:9999"}},
        {"-display", {"-display", ":9999"}, {}},
    };
    // Only when the tests have a display: -display must win over it.
    if (const char* display = std::getenv("DISPLAY"))
    {
        cases.push_back({"-display over a working DISPLAY", {"-display", ":9999"}, {std::string("DISPLAY=") + display}});
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::vector<std::string> env = {
            "HOME=" + home.path(), "TMP=" + home.path(), std::string("QUINDLE_ROOT=") + QND_FIXTURE_ROOT};
        env.insert(env.end(), c.env.begin(), c.env.end());

        const auto result = qnd_test::run(AUXDESK, c.args, env);
        EXPECT_EQ(result.exitCode, 1);
        const std::string message = "Cannot open display: :9999\n";
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out.rfind("auxdesk 1.8.6\n", 0), 0u) << result.out;
        // The log has both streams in order: the summary, then the failure.
        EXPECT_EQ(qnd_test::readFile(home / "quindle.debug.log"), result.out + message);
    }
}

#include "EnvTestUtil.h"

#include <FL/Fl_Preferences.H>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

    // What a descriptor of the process stands for ("/dev/null", a file's
    // path, "socket:[...]"); empty when it is closed.
    std::string target(pid_t pid, int fd)
    {
        const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        std::error_code ec;
        const auto path = std::filesystem::read_symlink(link, ec);
        return ec ? std::string() : path.string();
    }

    // The lowest descriptor of the process that is a socket, or -1.
    int firstSocket(pid_t pid)
    {
        std::error_code ec;
        int out = -1;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        {
            const int fd = std::atoi(entry.path().filename().c_str());
            if (target(pid, fd).rfind("socket:", 0) == 0 && (out < 0 || fd < out))
            {
                out = fd;
            }
        }
        return out;
    }

    // Where the standard descriptors of a program on a display went, seen
    // once its display connection is open.
    struct OnDisplay
    {
        int connection = -1; //!< the connection's descriptor; -1 when none came
        std::string standard[3];
    };

    // Starts auxdesk on the display with stdin /dev/null, stdout and stderr
    // into files of the folder ("out", "err") and then the descriptors named
    // closed, waits for its display connection and ends it.
    OnDisplay startOnDisplay(const TempFolder& home, const std::string& display, const std::vector<int>& closed)
    {
        std::vector<std::string> env = {
            "HOME=" + home.path(), "TMP=" + home.path(), "DISPLAY=" + display,
            std::string("QUINDLE_ROOT=") + QND_FIXTURE_ROOT};
        if (const char* auth = std::getenv("XAUTHORITY"))
        {
            env.push_back(std::string("XAUTHORITY=") + auth);
        }
        const pid_t pid = qnd_test::start(AUXDESK, {}, env, home / "out", home / "err", "", closed);
        OnDisplay result;
        // The limit only turns a program that never connects into a failure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (result.connection < 0 && std::chrono::steady_clock::now() < deadline &&
               ::waitpid(pid, &status, WNOHANG) == 0)
        {
            result.connection = firstSocket(pid);
            if (result.connection < 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        for (int fd = 0; fd < 3; ++fd)
        {
            result.standard[fd] = target(pid, fd);
        }
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return result;
    }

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

// Started with standard descriptors closed, the display connection must not
// take one of their places: whatever the program, the display layer or the
// toolkit writes to that stream would go to the display server.
TEST(Auxdesk, DisplayConnectionIsNoStandardDescriptor)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
    {
        GTEST_SKIP() << "no X display: set DISPLAY (the test scripts run Xvfb)";
    }
    for (const auto& start : qnd_test::closedStandardSets())
    {
        SCOPED_TRACE(start.name);
        TempFolder home;
        const OnDisplay seen = startOnDisplay(home, display, start.closed);
        ASSERT_GE(seen.connection, 0) << "auxdesk did not connect to the display";
        EXPECT_GT(seen.connection, 2);
        const std::string original[] = {"/dev/null", home / "out", home / "err"};
        for (int fd = 0; fd < 3; ++fd)
        {
            EXPECT_EQ(seen.standard[fd], start.open[fd] ? original[fd] : "/dev/null") << "descriptor " << fd;
        }
    }
}

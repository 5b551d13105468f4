#include "EnvTestUtil.h"

#include <qndIO.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using qnd_test::TempFolder;

namespace
{
    const char* const kLogName = "quindle.debug.log";

    std::vector<std::string> probeEnv(const std::string& tmp)
    {
        return {"TMP=" + tmp, "HOME=" + tmp, "PATH=/usr/bin:/bin"};
    }

    qnd_test::RunResult probe(const std::string& command, const std::vector<std::string>& env)
    {
        return qnd_test::run(QND_PROBE, {command}, env);
    }

    std::string failedLine(const std::string& tmp)
    {
        return tmp + "/" + kLogName + " failed!\n";
    }

    // A file of the user's own that the log file must leave as it is.
    void writeTarget(const TempFolder& tmp)
    {
        qnd_test::writeFile(tmp / "target", "keep\n");
        ::chmod((tmp / "target").c_str(), 0644);
    }

    unsigned mode(const std::string& path)
    {
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
}

// Each stream prints on flush, to the console and the log file; errors and
// warnings drop a repeat of their own previous text.
TEST(QndLogStreams, RepeatsAndDestinations)
{
    TempFolder tmp;
    const auto result = probe("repeats", probeEnv(tmp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "info 2.000000 42\ni\ni\n");
    EXPECT_EQ(result.err, "w1\ne1\ne2\ne1\nw1\nw2\nw2\n");
    EXPECT_EQ(
        qnd_test::readFile(tmp / kLogName),
        "info 2.000000 42\nw1\ne1\ne2\ne1\nw1\ni\ni\nw2\nw2\n");
}

TEST(QndLogStreams, TextsAreCutReusedAndHeldUntilFlushed)
{
    TempFolder tmp;
    const auto result = probe("texts", probeEnv(tmp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string expected =
        "ab" "a long message\n" "hi\n" + std::string(5000, 'x') + "\nok\npart whole\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(qnd_test::readFile(tmp / kLogName), expected);
    EXPECT_EQ(result.err, "");
}

TEST(QndLogStreams, FileOpensBeforeMain)
{
    TempFolder tmp;
    const auto result = probe("tmp-changed", probeEnv(tmp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(qnd_test::readFile(tmp / kLogName), "after the change\n");
}

// One buffer going must not close the file for the others, and a buffer made
// later must not open it again and wipe it.
TEST(QndLogStreams, FileIsSharedByAllBuffers)
{
    TempFolder tmp;
    const auto result = probe("shared-file", probeEnv(tmp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(qnd_test::readFile(tmp / kLogName), "one\nextra\ntwo\nthree\nfour\n");
    EXPECT_EQ(result.out, "one\nthree\n");
    EXPECT_EQ(result.err, "extra\ntwo\nfour\n");
}

// When a flush cannot copy its text, the text waits for the next flush whole,
// and nothing written after it is lost.
TEST(QndLogStreams, FailedAllocationKeepsTheText)
{
    TempFolder tmp;
    const auto result = probe("alloc-fail", probeEnv(tmp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "first second\n");
    EXPECT_EQ(qnd_test::readFile(tmp / kLogName), "first second\n");
}

TEST(QndLogFile, OpeningTheFile)
{
    struct Case
    {
        const char* name;
        void (*prepare)(const TempFolder&);
        bool opens;
        const char* kept = nullptr; // what a refused log file must still hold
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"created", [](const TempFolder&) {}, true},
        {"existing file truncated",
         [](const TempFolder& t) { qnd_test::writeFile(t / kLogName, "old content\n"); },
         true},
        {"link to a file not followed",
         [](const TempFolder& t) {
             writeTarget(t);
             std::filesystem::create_symlink(t / "target", t / kLogName);
         },
         false},
        // Truncating it would wipe the file of the other name.
        {"second name of another file",
         [](const TempFolder& t) {
             writeTarget(t);
             std::filesystem::create_hard_link(t / "target", t / kLogName);
         },
         false},
        {"dangling link not followed",
         [](const TempFolder& t) { std::filesystem::create_symlink(t / "created", t / kLogName); },
         false},
        {"a folder in the way",
         [](const TempFolder& t) { qnd_test::makeFolders(t / kLogName); },
         false},
        // Opening a pipe for writing waits for a reader: before main.
        {"a named pipe in the way",
         [](const TempFolder& t) { ::mkfifo((t / kLogName).c_str(), 0666); },
         false},
        // Whoever owns the file could read everything logged into it.
        {"another user's file",
         [](const TempFolder& t) {
             qnd_test::writeFile(t / kLogName, "theirs\n");
             ::chmod((t / kLogName).c_str(), 0666);
             if (::chown((t / kLogName).c_str(), 65534, 65534) != 0)
             {
                 FAIL() << "chown failed";
             }
         },
         false, "theirs\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !qnd_test::isRoot())
        {
            continue;
        }
        TempFolder tmp;
        c.prepare(tmp);
        const auto result = probe("nothing", probeEnv(tmp.path()));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        if (c.opens)
        {
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(std::filesystem::is_regular_file(
                std::filesystem::symlink_status(tmp / kLogName)));
            EXPECT_EQ(qnd_test::readFile(tmp / kLogName), "");
        }
        else
        {
            // Every buffer construction tries again.
            const std::string line = failedLine(tmp.path());
            EXPECT_EQ(result.err, line + line + line);
            EXPECT_FALSE(std::filesystem::exists(tmp / "created"));
            if (std::filesystem::exists(tmp / "target"))
            {
                EXPECT_EQ(qnd_test::readFile(tmp / "target"), "keep\n");
                EXPECT_EQ(mode(tmp / "target"), 0644u);
            }
            if (c.kept)
            {
                EXPECT_EQ(qnd_test::readFile(tmp / kLogName), c.kept);
            }
        }
    }
}

// A log file of the user's own that others could read is made private, as a
// new one is.
TEST(QndLogFile, CreatedForTheOwnerOnly)
{
    const unsigned before[] = {0, 0600, 0644, 0666, 0400};
    for (unsigned m : before)
    {
        SCOPED_TRACE(m);
        TempFolder tmp;
        if (m)
        {
            qnd_test::writeFile(tmp / kLogName, "old\n");
            ::chmod((tmp / kLogName).c_str(), m);
        }
        const auto result = probe("nothing", probeEnv(tmp.path()));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(mode(tmp / kLogName), 0600u);
        EXPECT_EQ(qnd_test::readFile(tmp / kLogName), "");
    }
}

// Started with standard descriptors closed, neither the log file nor what is
// opened later (the display connection) may take one of their places, or
// what is written to that stream lands in it; every closed one is given
// /dev/null, and programs started later do not inherit the log file.
TEST(QndLogFile, NeverAStandardDescriptor)
{
    // Where each standard descriptor goes when it was left open.
    const std::string original[] = {"/dev/null", "/out", "/err"};
    for (const auto& start : qnd_test::closedStandardSets())
    {
        SCOPED_TRACE(start.name);
        TempFolder tmp;
        const std::string later = tmp / "later";
        const std::string report = tmp / "report";
        const auto result =
            qnd_test::run(QND_PROBE, {"log-fd", later, report}, probeEnv(tmp.path()), "", start.closed);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(qnd_test::readFile(tmp / kLogName), "info\nwarn\nerror\n");
        EXPECT_EQ(qnd_test::readFile(later), "");
        EXPECT_EQ(result.out, start.open[1] ? "info\n" : "");
        EXPECT_EQ(result.err, start.open[2] ? "warn\nerror\nstraight to stderr\n" : "");

        std::istringstream lines(qnd_test::readFile(report));
        std::string line;
        std::getline(lines, line);
        int fd = -1;
        int cloexec = -1;
        int laterFd = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "fd=%d cloexec=%d later=%d", &fd, &cloexec, &laterFd), 3) << line;
        EXPECT_GT(fd, 2);
        EXPECT_EQ(cloexec, 1);
        EXPECT_GT(laterFd, 2);
        for (int standard = 0; standard < 3; ++standard)
        {
            SCOPED_TRACE(standard);
            std::string target;
            std::getline(lines, target);
            const std::string want = start.open[standard] ? original[standard] : "/dev/null";
            EXPECT_GE(target.size(), want.size());
            EXPECT_EQ(target.substr(target.size() - std::min(target.size(), want.size())), want) << target;
        }
    }
}

// The thread that started the program, for callers to compare with.
TEST(QndLogStreams, MainThreadIsTheStartingThread)
{
    EXPECT_TRUE(::pthread_equal(qnd::trace::logbuffer::mainThread, ::pthread_self()));
}

TEST(QndLogFile, ConsoleGoesOnWithoutTheFile)
{
    TempFolder tmp;
    qnd_test::makeFolders(tmp / kLogName);
    const auto result = probe("repeats", probeEnv(tmp.path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string line = failedLine(tmp.path());
    EXPECT_EQ(result.out, "info 2.000000 42\ni\ni\n");
    EXPECT_EQ(result.err, line + line + line + "w1\ne1\ne2\ne1\nw1\nw2\nw2\n");
}

TEST(QndLogFile, InTheTemporaryFolderOfTheStart)
{
    struct Case
    {
        const char* name;
        std::string tmp;  // "@" the first folder, "%" the second
        std::string temp;
        std::string expectedFolder;
    };
    const Case cases[] = {
        {"TMP", "@", "%", "@"},
        {"TEMP when TMP is no folder", "@/missing", "%", "%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder first;
        TempFolder second;
        auto place = [&](std::string text) {
            if (!text.empty() && text[0] == '@')
            {
                return first.path() + text.substr(1);
            }
            return second.path() + text.substr(1);
        };
        const auto result = qnd_test::run(
            QND_PROBE, {"tmp-changed"},
            {"TMP=" + place(c.tmp), "TEMP=" + place(c.temp), "HOME=" + first.path()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(qnd_test::readFile(place(c.expectedFolder) + "/" + kLogName), "after the change\n");
    }
}

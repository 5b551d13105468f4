/*
 * Checks how a program's root folder is derived from its executable path, how QUINDLE_ROOT
 * overrides that, and what is published back to the environment. The first test exercises the path
 * rule as a pure string mapping. The next three work on the root held inside the test process,
 * which set_root_path changes and rootpath reads, so their order matters. The last two start a
 * separate probe program, which gives each run a fresh state, and compare its printed root and
 * variable.
 */
#include "EnvTestUtil.h"

#include <qndRoot.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using qnd_test::EnvGuard;
using qnd_test::TempFolder;

TEST(QndRoot, FromExecutablePath)
{
    struct Case
    {
        std::string executable;
        std::string root;
    };
    // The usual rule drops two components: /opt/tools/bin/auxdesk becomes /opt/tools/bin, then
    // /opt/tools. When the two innermost folders are Contents/MacOS, the last one is replaced by
    // Resources instead. Relative paths can run out and give an empty root, while absolute ones
    // stop at "/".
    const Case cases[] = {
        {"/opt/tools/bin/auxdesk", "/opt/tools"},
        {"/Apps/Example.app/Contents/MacOS/auxdesk", "/Apps/Example.app/Contents/Resources"},
        {"/Contents/MacOS/auxdesk", "/Contents/Resources"},
        // Both names must match, as whole components and in case.
        {"/Apps/Example.app/Other/MacOS/auxdesk", "/Apps/Example.app/Other"},
        {"/Apps/Example.app/Contents/macos/auxdesk", "/Apps/Example.app/Contents"},
        {"/Apps/Example.app/Contents/XMacOS/auxdesk", "/Apps/Example.app/Contents"},
        {"/Apps/MyContents/MacOS/auxdesk", "/Apps/MyContents"},
        {"/Apps/Contents/MacOS/bin/auxdesk", "/Apps/Contents/MacOS"},
        {"relative/bin/auxdesk", "relative"},
        {"bin/auxdesk", ""},
        {"auxdesk", ""},
        {"", ""},
        {"/bin/auxdesk", "/"},
        {"/auxdesk", "/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(qnd::root_for_executable(c.executable), c.root);
    }
}

// Has to run before any test in the same process that calls set_root_path, because the stored root
// outlives a test.
TEST(QndRoot, FallbackBeforeSetting)
{
    EXPECT_EQ(qnd::rootpath(), "../Resources/");
}

TEST(QndRoot, TakenFromQuindleRoot)
{
    struct Case
    {
        const char* value;
        const char* root;
    };
    // The empty value comes last on purpose of coverage: the root is then still "relative/root/",
    // so the expected fallback shows that an empty variable replaces an earlier root. The trailing
    // slash is kept as given.
    const Case cases[] = {
        {"/opt/quindle", "/opt/quindle"},
        {"relative/root/", "relative/root/"},
        {"", "../Resources/"},
    };
    EnvGuard guard({"QUINDLE_ROOT"});
    // A writable array, since argv holds char* and a string literal is const. Deriving the root
    // from this path would give /elsewhere, which matches no case.
    char name[] = "/elsewhere/bin/auxdesk";
    char* argv[] = {name, nullptr};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        ::setenv("QUINDLE_ROOT", c.value, 1);
        qnd::set_root_path(1, argv);
        EXPECT_EQ(qnd::rootpath(), c.root);
        // Nothing is written back.
        EXPECT_STREQ(std::getenv("QUINDLE_ROOT"), c.value);
    }
}

TEST(QndRoot, ComputedFromTheRunningExecutable)
{
    EnvGuard guard({"QUINDLE_ROOT"});
    ::unsetenv("QUINDLE_ROOT");
    // The path given in argv does not count while the system can tell.
    char name[] = "/elsewhere/bin/auxdesk";
    char* argv[] = {name, nullptr};
    qnd::set_root_path(1, argv);

    const auto self = std::filesystem::canonical("/proc/self/exe");
    // Two parents up is the plain rule, so this expectation holds only while the test binary is
    // not itself in a Contents/MacOS folder.
    const std::string expected = self.parent_path().parent_path().string();
    EXPECT_EQ(qnd::rootpath(), expected);
    // Stops here on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(std::getenv("QUINDLE_ROOT"), nullptr);
    EXPECT_EQ(std::string(std::getenv("QUINDLE_ROOT")), expected);

    // A second call finds the variable and keeps the root.
    qnd::set_root_path(0, nullptr);
    EXPECT_EQ(qnd::rootpath(), expected);
}

// The probe copied into install and bundle layouts finds its root from where
// it lies, links resolved, and writes it back for child processes.
TEST(QndRoot, ProbeInLayouts)
{
    struct Case
    {
        const char* folder;
        const char* root;
    };
    const Case cases[] = {
        {"opt/tools/bin", "opt/tools"},
        {"Example.app/Contents/MacOS", "Example.app/Contents/Resources"},
        {"Example.app/Other/MacOS", "Example.app/Other"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder);
        TempFolder tree;
        qnd_test::makeFolders(tree / c.folder);
        const std::string program = tree / (std::string(c.folder) + "/qnd_probe");
        std::filesystem::copy_file(QND_PROBE, program);
        // Started through a link in another folder: the real location counts.
        qnd_test::makeFolders(tree / "links");
        std::filesystem::create_symlink(program, tree / "links/probe");

        for (const std::string& started : {program, tree / "links/probe"})
        {
            SCOPED_TRACE(started);
            const auto result = qnd_test::run(
                started, {"root"}, {"TMP=" + tree.path(), "HOME=" + tree.path()}, "probe");
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::string root = tree / c.root;
            // The comparison is textual, so the temporary folder's own path must contain no links,
            // or the resolved root would differ.
            EXPECT_EQ(result.out, "root=" + root + "\nenv=" + root + "\n");
        }
    }
}

TEST(QndRoot, ProbeKeepsAGivenRoot)
{
    TempFolder tree;
    const auto result = qnd_test::run(
        QND_PROBE, {"root"}, {"TMP=" + tree.path(), "QUINDLE_ROOT=/given/root"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "root=/given/root\nenv=/given/root\n");

    // A variable that is set but empty selects the fallback, and it stays empty instead of
    // receiving a computed root.
    const auto empty = qnd_test::run(QND_PROBE, {"root"}, {"TMP=" + tree.path(), "QUINDLE_ROOT="});
    ASSERT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "root=../Resources/\nenv=\n");
}

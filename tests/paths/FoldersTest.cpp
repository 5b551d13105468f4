/*
 * Checks that the user's home folder is read from the user database and not from the HOME
 * variable, and that the other folders are built by adding a name to that home. The first test
 * ties the public lookup to the detail overload, which takes the home as an argument. The table
 * then drives that overload with made-up homes, so its rows depend neither on the machine nor on
 * the user running it.
 */
#include "tl/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

using namespace tl::file;

namespace
{
    std::string databaseHome()
    {
        // The entry is null when the user id has no record; that and a null folder both become "",
        // which the caller's assertion stops on.
        const struct passwd* entry = getpwuid(getuid());
        return entry && entry->pw_dir ? entry->pw_dir : "";
    }
}

TEST(UserFolders, HomeComesFromTheUserDatabase)
{
    const std::string home = databaseHome();
    ASSERT_FALSE(home.empty());
    // HOME is first wrong and then absent, so a lookup that prefers the variable fails the first
    // check.
    setenv("HOME", "/somewhere/else", 1);
    EXPECT_EQ(getUserPath(UserPath::Home), home);
    unsetenv("HOME");
    EXPECT_EQ(getUserPath(UserPath::Home), home);
    EXPECT_EQ(getUserPath(UserPath::Downloads), detail::getUserPath(UserPath::Downloads, home));
}

TEST(UserFolders, FoldersBelowTheHome)
{
    struct Case { std::string home; UserPath kind; std::string folder; };
    // Home comes back untouched, trailing slash included, while a joined name gets exactly one
    // separator: "/" gives "/Desktop", and a home with backslashes is joined by a backslash. An
    // empty home stays empty instead of turning into "/Desktop".
    const Case cases[] =
    {
        { "/Users/ann", UserPath::Home, "/Users/ann" },
        { "/Users/ann/", UserPath::Home, "/Users/ann/" },
        { "/Users/ann", UserPath::Desktop, "/Users/ann/Desktop" },
        { "/Users/ann", UserPath::Documents, "/Users/ann/Documents" },
        { "/Users/ann", UserPath::Downloads, "/Users/ann/Downloads" },
        { "/Users/ann/", UserPath::Desktop, "/Users/ann/Desktop" },
        { "/", UserPath::Desktop, "/Desktop" },
        { "C:\\Users\\ann", UserPath::Documents, "C:\\Users\\ann\\Documents" },
        { "", UserPath::Home, "" },
        { "", UserPath::Desktop, "" },
        { "/Users/ann", static_cast<UserPath>(4), "" },
        { "/Users/ann", static_cast<UserPath>(-1), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.home + " " + std::to_string(static_cast<int>(c.kind)));
        EXPECT_EQ(detail::getUserPath(c.kind, c.home), c.folder);
    }
    EXPECT_EQ(getUserPath(static_cast<UserPath>(7)), "");
}

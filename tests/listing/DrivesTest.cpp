/*
 * Checks that the drive list starts with the root folder and goes on with the entries of a volumes
 * folder, which detail::getDrives() takes as an argument.
 */
#include "Describe.h"
#include "Fixture.h"

#include "tl/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tl::file;

TEST(Drives, RootFirst)
{
    const auto drives = getDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0], "/");
    if (!std::filesystem::exists("/Volumes"))
    {
        EXPECT_EQ(drives, std::vector<std::string>{ "/" });
    }
}

TEST(Drives, VolumesAsTheDefaultListingGivesThem)
{
    Folder volumes;
    volumes.folder("Macintosh HD");
    volumes.folder("Backup");
    volumes.file("disk.0001.img");
    volumes.file("disk.0002.img");
    volumes.file(".hidden");
    volumes.link("Data", volumes.at("Backup"));
    // The two images fold into one sequence under its first name, the hidden file is left out, and
    // the link keeps its own name.
    EXPECT_EQ(detail::getDrives(volumes.root()),
        (std::vector<std::string>{
            "/",
            volumes.at("Backup"),
            volumes.at("Data"),
            volumes.at("Macintosh HD"),
            volumes.at("disk.0001.img") }));
    EXPECT_EQ(detail::getDrives(volumes.at("missing")), std::vector<std::string>{ "/" });
}

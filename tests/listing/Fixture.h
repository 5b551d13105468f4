#pragma once

#include "tl/FileSystem.h"
#include "tl/TmpDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// A temporary folder tree whose entries the tests shape one by one: sizes,
// modification times and rights of files, folders, links and pipes.
//
// The tree sits one level below the temporary folder, so that its ".." is a
// folder of this test's own: the shared temporary folder, whose time and size
// other tests change meanwhile, is never listed.
class Folder
{
public:
    Folder() :
        _root(_tmp.getPath() / "tree")
    {
        std::filesystem::create_directory(_root);
    }

    //! Opens what was closed with setMode(), so that the tree can be removed.
    ~Folder()
    {
        for (const auto& name : _closed)
        {
            (void)::chmod(at(name).c_str(), 0755);
        }
    }

    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    //! The folder's text, without a trailing separator.
    std::string root() const { return tl::file::fromFileSystem(_root); }

    std::string at(const std::string& name) const { return root() + "/" + name; }

    //! A file of `size` bytes, modified at `time` (seconds since the epoch).
    void file(const std::string& name, uint64_t size = 0, time_t time = 1000000000, mode_t mode = 0644) const
    {
        const std::string path = at(name);
        {
            std::ofstream out(path, std::ios::binary);
            ASSERT_TRUE(out) << path;
            out << std::string(size, 'x');
        }
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
        setTime(name, time);
    }

    void folder(const std::string& name, time_t time = 1000000000) const
    {
        ASSERT_EQ(::mkdir(at(name).c_str(), 0755), 0) << name;
        setTime(name, time);
    }

    //! Empty files, then folders, with the default time.
    void fill(const std::vector<std::string>& files, const std::vector<std::string>& folders) const
    {
        for (const auto& name : files)
        {
            file(name);
        }
        for (const auto& name : folders)
        {
            folder(name);
        }
    }

    void link(const std::string& name, const std::string& target) const
    {
        ASSERT_EQ(::symlink(target.c_str(), at(name).c_str()), 0) << name;
    }

    void fifo(const std::string& name) const
    {
        ASSERT_EQ(::mkfifo(at(name).c_str(), 0644), 0) << name;
    }

    //! Rights of an entry; a folder is opened again when the test ends.
    void setMode(const std::string& name, mode_t mode)
    {
        ASSERT_EQ(::chmod(at(name).c_str(), mode), 0) << name;
        _closed.push_back(name);
    }

    //! Lets every user reach the tree (the temporary folder is private to
    //! its owner).
    void openToAll() const
    {
        for (const auto& path : { _tmp.getPath(), _root })
        {
            ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
        }
    }

    void setTime(const std::string& name, time_t time) const
    {
        struct timespec times[2];
        times[0].tv_sec = time;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, at(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    }

private:
    tl::file::TmpDir _tmp;
    std::filesystem::path _root;
    std::vector<std::string> _closed;
};

//! A folder of empty files and folders, what the case changes in the
//! default options, and the names the listing then gives.
template <typename Options>
struct FolderCase
{
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::function<void(Options&)> options;
    std::vector<std::string> names;
};

//! Lists a fresh folder for each case with `listNames(folder, options)`.
template <typename Options, typename ListNames>
void expectListed(const std::vector<FolderCase<Options> >& cases, ListNames listNames)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Folder folder;
        folder.fill(c.files, c.folders);
        Options options;
        if (c.options)
        {
            c.options(options);
        }
        EXPECT_EQ(listNames(folder, options), c.names);
    }
}

//! Runs the body with the current folder changed, and changes it back.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::string& path)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof(buffer)))
        {
            _previous = buffer;
        }
        EXPECT_EQ(::chdir(path.c_str()), 0) << path;
    }
    ~CurrentFolder()
    {
        if (!_previous.empty())
        {
            (void)::chdir(_previous.c_str());
        }
    }

private:
    std::string _previous;
};

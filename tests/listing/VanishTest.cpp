// A file removed between the reading of the folder and the reading of its
// status. The listings read a status with stat() (the listing units call it,
// and so does std::filesystem::status), which this program takes over: for
// the one name chosen it fails as for a file that is gone.

#include "Describe.h"
#include "Fixture.h"

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/Sequence.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using namespace tl::file;

namespace
{
    const char* vanishing = nullptr;
    int vanished = 0;

    //! While it lives, the status of every entry named `name` is gone.
    class Vanishing
    {
    public:
        explicit Vanishing(const char* name)
        {
            vanishing = name;
            vanished = 0;
        }
        ~Vanishing() { vanishing = nullptr; }
    };
}

extern "C" int stat(const char* path, struct stat* info) noexcept
{
    using Stat = int (*)(const char*, struct stat*);
    static const Stat next = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "stat"));
    if (vanishing)
    {
        const char* slash = std::strrchr(path, '/');
        if (std::strcmp(slash ? slash + 1 : path, vanishing) == 0)
        {
            ++vanished;
            errno = ENOENT;
            return -1;
        }
    }
    return next(path, info);
}

TEST(ListingVanish, OnlyTheEntryThatIsGoneIsLost)
{
    Folder folder;
    folder.file("a.0001.exr", 1);
    folder.file("a.0002.exr", 2);
    folder.file("a.0003.exr", 4);
    folder.file("gone.txt", 8);
    folder.file("z.txt", 16);
    folder.folder("sub");
    const std::string root = folder.root();

    struct Case
    {
        const char* name;
        std::vector<std::string> list;
        std::vector<std::string> dirList;
        std::string found;
        std::vector<std::string> expanded;
    };
    // list keeps an entry it cannot read, on its own, as one that does not
    // exist; the others leave it out. Either way it is no frame.
    const Case cases[] = {
        { "gone.txt",
          { "sub/ 7", "a.0001.exr[1-3] 3", "gone.txt missing", "z.txt 3" },
          { "sub/ 0", "a.0001.exr[1-3] 7", "z.txt 16" },
          "1-3", { "a.0001.exr", "1-3" } },
        { "a.0002.exr",
          { "sub/ 7", "a.0001.exr[1-3:2] 3", "a.0002.exr[2] missing", "gone.txt 3", "z.txt 3" },
          { "sub/ 0", "a.0001.exr[1-3:2] 5", "gone.txt 8", "z.txt 16" },
          "1-3:2", { "a.0001.exr", "1-3:2" } },
        { "a.0001.exr",
          { "sub/ 7", "a.0001.exr[1] missing", "a.0002.exr[2-3] 3", "gone.txt 3", "z.txt 3" },
          { "sub/ 0", "a.0002.exr[2-3] 6", "gone.txt 8", "z.txt 16" },
          "2-3", { "a.0002.exr", "2-3" } },
        { "sub",
          { "a.0001.exr[1-3] 3", "gone.txt 3", "sub missing", "z.txt 3" },
          { "a.0001.exr[1-3] 7", "gone.txt 8", "z.txt 16" },
          "1-3", { "a.0001.exr", "1-3" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vanishing gone(c.name);

        std::vector<FileInfo> listed;
        list(root, listed);
        EXPECT_EQ(described(listed, root), c.list);
        EXPECT_GT(vanished, 0) << "the listing read no status through stat()";

        vanished = 0;
        EXPECT_EQ(described(dirList(toFileSystem(root), DirListOptions()), root), c.dirList);
        EXPECT_GT(vanished, 0);

        EXPECT_EQ(getLabel(findSeq(Path(folder.at("a.0001.exr")), PathOptions()), 0), c.found);
        const Path expanded = expandSeq(Path(folder.at("a.####.exr")), PathOptions());
        EXPECT_EQ((std::vector<std::string>{ relative(expanded.get(), root), getLabel(expanded.getSeq(), 0) }),
            c.expanded);
    }
}

// Entries and folders that the caller has no right to read. Rights mean
// nothing to root, so as root each case runs in a child process that has
// become user nobody; otherwise it runs here.

#include "Describe.h"
#include "Fixture.h"

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/Sequence.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <sstream>

using namespace tl::file;

namespace
{
    using Lines = std::vector<std::string>;

    // The leading control byte keeps this marker from being equal to a line that describes a
    // listing. asNobody sends it through the same text channel as real results.
    const char* const unreachable = "\x01unreachable";

    // Undoes the joining in asNobody, where each line ends in a newline. Empty text gives no
    // lines, while a lone newline gives one empty line, so the expected values {} and { "" } stay
    // distinct across the pipe.
    Lines split(const std::string& text)
    {
        Lines out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
        {
            out.push_back(line);
        }
        return out;
    }

    // Runs in the child only. write() may take fewer bytes than asked, so it goes on from what is
    // done. A failure leaves through _exit, which skips the exit handlers and stdio buffers
    // inherited from the test process.
    void writeAll(int fd, const std::string& text)
    {
        for (size_t done = 0; done < text.size();)
        {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
            {
                ::_exit(4);
            }
            done += static_cast<size_t>(n);
        }
    }

    // Returns at end of file, which comes only once every write end of the pipe is closed. An
    // interrupted read is tried again; any other error ends the text where it stands.
    std::string readAll(int fd)
    {
        std::string text;
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n > 0)
            {
                text.append(buffer, static_cast<size_t>(n));
            }
            else if (n == 0 || errno != EINTR)
            {
                return text;
            }
        }
    }

    //! What `run` writes when called in a child process that has dropped to
    //! user and group nobody; nothing when the child failed.
    std::optional<std::string> inChildAsNobody(const std::function<std::string()>& run)
    {
        int fds[2];
        if (::pipe(fds) != 0)
        {
            return std::nullopt;
        }
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close(fds[0]);
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. The supplementary groups go too, or root's group rights would still open
            // files.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            {
                ::_exit(3);
            }
            // The child works on a copy of the parent's memory, so the pipe and the exit status
            // are the only ways back for a result.
            writeAll(fds[1], run());
            ::_exit(0);
        }
        ::close(fds[1]);
        // Read before waiting: a child with more text than the pipe holds blocks in write() until
        // someone reads, and waiting first would hang both. If fork failed, both write ends are
        // closed already and this returns empty text at once.
        const std::string text = readAll(fds[0]);
        ::close(fds[0]);
        int status = 0;
        while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            return std::nullopt;
        }
        return text;
    }

    //! The lines `run` gives when called by a user without root's rights
    //! (this one, unless it is root); nothing when that user cannot reach
    //! `root` at all (a private temporary folder above it).
    std::optional<Lines> asNobody(const std::string& root, const std::function<Lines()>& run)
    {
        // The check runs inside the child, since access() judges by the real user, which setuid
        // has changed there along with the effective one. A folder needs read to give its names
        // and execute to let the caller through to its entries.
        const auto reach = [&root, &run]()
        {
            std::string text;
            for (const auto& line : ::access(root.c_str(), R_OK | X_OK) == 0 ? run() : Lines{ unreachable })
            {
                text += line + "\n";
            }
            return text;
        };
        const std::optional<std::string> text =
            ::geteuid() == 0 ? inChildAsNobody(reach) : std::optional<std::string>(reach());
        if (!text)
        {
            ADD_FAILURE() << "the run as user nobody failed";
            return std::nullopt;
        }
        const Lines out = split(*text);
        // This also returns nothing, but records no failure; that is how the test tells an
        // unreachable root from a broken child.
        if (out == Lines{ unreachable })
        {
            return std::nullopt;
        }
        return out;
    }

    Lines listed(const std::string& folder, const std::string& root)
    {
        // The vector starts with two stale entries, so the expected lines match only if list()
        // replaces the contents, even when the folder cannot be opened.
        std::vector<FileInfo> out(2);
        list(folder, out);
        return described(out, root);
    }

    Lines dirListed(const std::string& folder, const std::string& root)
    {
        DirListOptions options;
        return names(dirList(toFileSystem(folder), options), root);
    }

    Lines found(const std::string& path)
    {
        // Gives one line in every case, so finding no sequence shows as { "" } and not as {}.
        return { getLabel(findSeq(Path(path), PathOptions()), 0) };
    }

    Lines expanded(const std::string& path, const std::string& root)
    {
        const Path out = expandSeq(Path(path), PathOptions());
        return { relative(out.get(), root), getLabel(out.getSeq(), 0) };
    }
}

TEST(ListingRights, UnreadableEntriesAndFolders)
{
    Folder folder;
    folder.openToAll();
    folder.file("a.0001.exr", 1);
    folder.file("a.0003.exr", 3);
    // Mode 0 forbids reading the contents, but a status needs only search permission on the folder
    // above, so this entry is still listed.
    folder.file("locked.txt", 5, 1000000000, 0);
    folder.file("z.txt", 7);
    // Links into a closed folder: their status cannot be read.
    folder.folder("closed");
    folder.file("closed/x.0001.exr");
    folder.file("closed/x.0002.exr");
    // Frame 2 would close the gap between 1 and 3. As its status cannot be read, the sequence must
    // stay 1-3:2, frames 1 and 3 in steps of 2.
    folder.link("a.0002.exr", folder.at("closed/x.0001.exr"));
    folder.link("secret.txt", folder.at("closed/x.0002.exr"));
    folder.setMode("closed", 0);
    // Names can be read here, but no entry's status.
    folder.folder("blind");
    folder.file("blind/y.0001.exr");
    folder.file("blind/y.0002.exr");
    folder.file("blind/y.txt");
    // Read without execute on a folder lets its names be listed but refuses the lookup of any
    // entry by path. The files have to be made before this.
    folder.setMode("blind", 0444);

    // The cases capture these strings by reference, so they must outlive the array below.
    const std::string root = folder.root();
    const std::string closed = folder.at("closed");
    const std::string blind = folder.at("blind");
    struct Case
    {
        const char* what;
        std::function<Lines()> run;
        Lines want;
    };
    const Case cases[] = {
        // A status that cannot be read is an entry that does not exist, and
        // no frame of a sequence.
        { "list keeps unreadable entries as missing", [&] { return listed(root, root); },
          { "blind/ 1", "closed/ 0", "a.0001.exr[1-3:2] 3", "a.0002.exr[2] missing", "locked.txt 0",
            "secret.txt missing", "z.txt 3" } },
        { "dirList skips only the unreadable entries", [&] { return dirListed(root, root); },
          { "blind/", "closed/", "a.0001.exr[1-3:2]", "locked.txt", "z.txt" } },
        { "findSeq skips an unreadable member", [&] { return found(folder.at("a.0001.exr")); },
          { "1-3:2" } },
        { "expandSeq skips an unreadable member", [&] { return expanded(folder.at("a.####.exr"), root); },
          { "a.0001.exr", "1-3:2" } },

        { "list of a folder that cannot be opened", [&] { return listed(closed, root); }, {} },
        { "dirList of a folder that cannot be opened", [&] { return dirListed(closed, root); }, {} },
        { "findSeq in a folder that cannot be opened", [&] { return found(closed + "/x.0001.exr"); }, { "" } },
        { "expandSeq in a folder that cannot be opened",
          [&] { return expanded(closed + "/x.####.exr", root); }, { "closed/x.####.exr", "" } },

        { "list of a folder whose entries cannot be read", [&] { return listed(blind, root); },
          { "blind/y.0001.exr[1] missing", "blind/y.0002.exr[2] missing", "blind/y.txt missing" } },
        { "dirList of a folder whose entries cannot be read", [&] { return dirListed(blind, root); }, {} },
        { "findSeq in a folder whose entries cannot be read", [&] { return found(blind + "/y.0001.exr"); },
          { "" } },
        { "expandSeq in a folder whose entries cannot be read",
          [&] { return expanded(blind + "/y.####.exr", root); }, { "blind/y.####.exr", "" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto got = asNobody(root, c.run);
        if (!got)
        {
            // asNobody has already recorded a failed child as a failure, so the test just stops.
            // Without one, the root is out of reach for nobody and the test is skipped.
            if (testing::Test::HasFailure())
            {
                return;
            }
            GTEST_SKIP() << "user nobody cannot reach " << root;
        }
        EXPECT_EQ(*got, c.want);
    }
}

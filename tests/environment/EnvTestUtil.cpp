/*
 * Gives the environment tests their isolation: a temporary folder for the test process,
 * environment variables that are put back, scratch folders, and child processes whose output is
 * captured in files. A program is spawned with a complete environment list and waited for under a
 * time limit, after which its status and files become a result. A check needing other user rights
 * runs in a forked child instead, and its answer comes back as the exit code. Both kinds of child
 * share the same limited wait.
 */
#include "EnvTestUtil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // The environment library opens its log file during static
    // initialisation, in the temporary folder of that moment. Each test
    // process gets a folder of its own for it first, so that no test writes
    // into the shared temporary folder; a priority runs this before any
    // static object of the library is made.
    char processTmp[] = "/tmp/qnd-process-XXXXXX";
    // Stays false when mkdtemp fails, so that the clean-up does not go for a folder this process
    // never made.
    bool haveProcessTmp = false;

    // Priorities up to 100 are reserved for the implementation, so 101 is the earliest a program
    // may ask for.
    __attribute__((constructor(101))) void makeProcessTmp()
    {
        haveProcessTmp = ::mkdtemp(processTmp) != nullptr;
        if (haveProcessTmp)
        {
            ::setenv("TMP", processTmp, 1);
        }
    }

    // Destructor priorities run in the reverse order, so 101 comes after those with higher
    // numbers.
    __attribute__((destructor(101))) void removeProcessTmp()
    {
        if (haveProcessTmp)
        {
            std::error_code ec;
            std::filesystem::remove_all(processTmp, ec);
        }
    }
}

namespace qnd_test
{
    namespace
    {
        // Far beyond what any of these programs takes, however loaded the
        // machine (they run in milliseconds); only one that hangs reaches it.
        const auto kRunLimit = std::chrono::seconds(60);

        // Waits for the child, killing it once past the limit; false when it
        // had to be killed.
        bool waitWithLimit(pid_t pid, int& status)
        {
            const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
            for (;;)
            {
                // WNOHANG returns 0 while the child still runs, which lets the loop look at the
                // clock between polls.
                const pid_t done = ::waitpid(pid, &status, WNOHANG);
                if (done == pid || (done < 0 && errno != EINTR))
                {
                    return true;
                }
                if (std::chrono::steady_clock::now() > deadline)
                {
                    ::kill(pid, SIGKILL);
                    // The killed child is still collected, so it leaves no zombie and status
                    // reports SIGKILL to the caller.
                    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
                    {
                    }
                    return false;
                }
                ::usleep(1000);
            }
        }
    }

    EnvGuard::EnvGuard(std::vector<std::string> names)
    {
        for (auto& name : names)
        {
            const char* value = std::getenv(name.c_str());
            // Unset is saved as nullopt and an empty value as an empty string, so the two are
            // restored differently. The text is copied at once because a later setenv may
            // invalidate the pointer from getenv.
            _saved.emplace_back(std::move(name), value ? EnvValue(value) : std::nullopt);
        }
    }

    EnvGuard::~EnvGuard()
    {
        for (const auto& saved : _saved)
        {
            set(saved.first, saved.second);
        }
    }

    void EnvGuard::set(const std::string& name, const EnvValue& value)
    {
        if (value)
        {
            ::setenv(name.c_str(), value->c_str(), 1);
        }
        else
        {
            ::unsetenv(name.c_str());
        }
    }

    TempFolder::TempFolder()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/qnd-test-XXXXXX";
        if (!::mkdtemp(pattern))
        {
            throw std::runtime_error("mkdtemp failed");
        }
        // With links resolved, the path can be compared as text with one that a program has
        // resolved itself.
        _path = std::filesystem::canonical(pattern).string();
    }

    TempFolder::~TempFolder()
    {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }

    std::string TempFolder::operator/(const std::string& relative) const
    {
        return _path + "/" + relative;
    }

    void makeFolders(const std::string& path)
    {
        std::filesystem::create_directories(path);
    }

    void writeFile(const std::string& path, const std::string& content)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        // A failed open sets the stream's fail state too, so this one check covers both opening
        // and writing.
        if (!out)
        {
            throw std::runtime_error("cannot write " + path);
        }
    }

    // A file that cannot be opened reads as an empty string, not as an error.
    std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t start(
        const std::string& program,
        const std::vector<std::string>& args,
        const std::vector<std::string>& env,
        const std::string& outPath,
        const std::string& errPath,
        const std::string& argv0,
        const std::vector<int>& closed)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // File actions run in the order added, so closing comes after the opens. The output files
        // therefore exist even for closed streams, and run() reads them as empty.
        for (int fd : closed)
        {
            posix_spawn_file_actions_addclose(&actions, fd);
        }

        std::vector<std::string> argvText;
        argvText.push_back(argv0.empty() ? program : argv0);
        argvText.insert(argvText.end(), args.begin(), args.end());
        // These pointers refer into the strings of argvText, so they are collected only once that
        // vector has stopped growing.
        std::vector<char*> argv;
        for (auto& a : argvText)
        {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env)
        {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);

        pid_t pid = 0;
        // posix_spawn does not search PATH, and it returns the error number instead of setting
        // errno. The program's path is used here even when argv0 gives the child another name.
        const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
        {
            throw std::runtime_error("cannot start " + program);
        }
        return pid;
    }

    RunResult run(
        const std::string& program,
        const std::vector<std::string>& args,
        const std::vector<std::string>& env,
        const std::string& argv0,
        const std::vector<int>& closed)
    {
        // Must outlive the child and the reading below; its destructor then removes both output
        // files.
        TempFolder capture;
        const std::string outPath = capture / "out";
        const std::string errPath = capture / "err";
        const pid_t pid = start(program, args, env, outPath, errPath, argv0, closed);
        // A child that hangs fails its test rather than holding up the run.
        int status = 0;
        // The result can be ignored: a child killed at the limit shows up below as signal SIGKILL
        // with exitCode still -1.
        waitWithLimit(pid, status);

        RunResult result;
        if (WIFEXITED(status))
        {
            result.exitCode = WEXITSTATUS(status);
        }
        else if (WIFSIGNALED(status))
        {
            result.signal = WTERMSIG(status);
        }
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        return result;
    }

    std::vector<ClosedStandard> closedStandardSets()
    {
        std::vector<ClosedStandard> out;
        // Bit n of the mask stands for descriptor n. Mask 5 is binary 101: it closes 0 and 2,
        // leaves open as {false, true, false} and gives the name "closed: 0 2".
        for (int mask = 1; mask < 8; ++mask)
        {
            ClosedStandard set;
            set.name = "closed:";
            for (int fd = 0; fd < 3; ++fd)
            {
                if (mask & (1 << fd))
                {
                    set.closed.push_back(fd);
                    set.open[fd] = false;
                    set.name += " " + std::to_string(fd);
                }
            }
            out.push_back(set);
        }
        return out;
    }

    bool isRoot()
    {
        return ::geteuid() == 0;
    }

    bool runUnprivileged(const std::function<bool()>& function, unsigned uid)
    {
        // The child works on a copy of memory, so anything the function changes in variables or
        // the environment is not seen by the caller.
        const pid_t pid = ::fork();
        if (pid < 0)
        {
            throw std::runtime_error("fork failed");
        }
        if (pid == 0)
        {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. Leaving through _exit skips exit handlers and destructors, so the child
            // does not remove the temporary folder that the parent still uses.
            if (isRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(uid) != 0))
            {
                ::_exit(3);
            }
            ::_exit(function() ? 0 : 1);
        }
        int status = 0;
        // Only a normal exit with code 0 counts as true; a crash, a failed change of ids (3) and a
        // false answer (1) all give false.
        return waitWithLimit(pid, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
}

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace qnd_test
{
    //! An environment value: a text, or unset.
    using EnvValue = std::optional<std::string>;

    //! Saves the named variables and puts them back when it goes.
    class EnvGuard
    {
    public:
        explicit EnvGuard(std::vector<std::string> names);
        ~EnvGuard();

        EnvGuard(const EnvGuard&) = delete;
        EnvGuard& operator=(const EnvGuard&) = delete;

        //! Sets the variable, or removes it for an empty optional.
        static void set(const std::string& name, const EnvValue& value);

    private:
        std::vector<std::pair<std::string, EnvValue> > _saved;
    };

    //! A folder of its own under /tmp, removed with everything in it.
    class TempFolder
    {
    public:
        TempFolder();
        ~TempFolder();

        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        //! The folder, without a trailing slash and without symbolic links.
        const std::string& path() const { return _path; }

        //! The folder followed by "/" and the given relative path.
        std::string operator/(const std::string& relative) const;

    private:
        std::string _path;
    };

    void makeFolders(const std::string& path);
    void writeFile(const std::string& path, const std::string& content);
    std::string readFile(const std::string& path);

    //! What a finished child process left.
    struct RunResult
    {
        int exitCode = -1; //!< -1 when it did not exit normally
        int signal = 0;
        std::string out;
        std::string err;
    };

    //! Runs the program with exactly the given environment (NAME=value
    //! entries) and collects its output; a program still running after 60
    //! seconds is killed. The standard descriptors named in closed are
    //! closed in the program (and what it writes there is not collected).
    RunResult run(
        const std::string& program,
        const std::vector<std::string>& args,
        const std::vector<std::string>& env,
        const std::string& argv0 = std::string(),
        const std::vector<int>& closed = {});

    //! Starts the program as run() does, its output into the files named,
    //! and returns its process id at once: the caller waits for it.
    pid_t start(
        const std::string& program,
        const std::vector<std::string>& args,
        const std::vector<std::string>& env,
        const std::string& outPath,
        const std::string& errPath,
        const std::string& argv0 = std::string(),
        const std::vector<int>& closed = {});

    //! A start with some of the standard descriptors closed.
    struct ClosedStandard
    {
        std::vector<int> closed;
        bool open[3] = {true, true, true};
        std::string name; //!< such as "closed: 0 2"
    };

    //! Every way to close one or more of 0, 1 and 2 (seven).
    std::vector<ClosedStandard> closedStandardSets();

    //! Runs the function in a child process as an unprivileged user (the
    //! given user id, nobody's group) and returns its result; when we are
    //! not root the child keeps our own ids. A child that has not returned
    //! after 60 seconds is killed and counts as false.
    bool runUnprivileged(const std::function<bool()>&, unsigned uid = 65534);

    bool isRoot();
}

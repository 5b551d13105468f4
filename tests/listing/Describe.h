#pragma once

#include "tl/DirList.h"
#include "tl/FileInfo.h"
#include "tl/FrameSeq.h"

#include <string>
#include <vector>

// Short texts of listed entries, so that a table of cases reads as the
// listing a person would see.
inline std::string relative(const std::string& text, const std::string& root)
{
    const std::string prefix = root + "/";
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

inline std::string framesOf(const tl::file::Path& path)
{
    return path.getSeq().empty() ? std::string() : "[" + tl::file::getLabel(path.getSeq(), 0) + "]";
}

//! "name[runs]", a trailing "/" for a folder.
inline std::vector<std::string> names(const std::vector<tl::file::FileInfo>& list, const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& info : list)
    {
        out.push_back(
            relative(info.getPath().get(), root) + framesOf(info.getPath()) +
            (info.getType() == tl::file::Type::Directory ? "/" : ""));
    }
    return out;
}

inline std::vector<std::string> names(const std::vector<tl::file::DirEntry>& list, const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& entry : list)
    {
        out.push_back(relative(entry.path.get(), root) + framesOf(entry.path) + (entry.isDir ? "/" : ""));
    }
    return out;
}

//! Names, each followed by "missing" or the owner's rights.
inline std::vector<std::string> described(const std::vector<tl::file::FileInfo>& list, const std::string& root)
{
    const std::vector<std::string> shown = names(list, root);
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i)
    {
        out.push_back(shown[i] + " " + (list[i].exists() ? std::to_string(list[i].getPermissions()) : "missing"));
    }
    return out;
}

//! Names, each followed by its size.
inline std::vector<std::string> described(const std::vector<tl::file::DirEntry>& list, const std::string& root)
{
    const std::vector<std::string> shown = names(list, root);
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i)
    {
        out.push_back(shown[i] + " " + std::to_string(list[i].size));
    }
    return out;
}

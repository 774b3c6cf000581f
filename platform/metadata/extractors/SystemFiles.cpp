#include "platform/metadata/extractors/SystemFiles.h"

namespace extractors {

namespace {

constexpr std::string_view kSystemTrees[] = {"usr", "etc",  "boot", "bin", "sbin",
                                             "var", "proc", "sys",  "dev", "run"};

} // namespace

bool isSystemPath(std::string_view path)
{
    if (!path.starts_with('/'))
        return false;
    // Removable volumes are mounted below /run/media: their files are the user's.
    if (path.starts_with(kRemovableMediaFolder) &&
        (path.size() == kRemovableMediaFolder.size() || path[kRemovableMediaFolder.size()] == '/'))
        return false;
    std::string_view top = path.substr(1);
    top = top.substr(0, top.find('/'));
    if (top.starts_with("lib"))
        return true;
    for (std::string_view tree : kSystemTrees) {
        if (top == tree)
            return true;
    }
    return false;
}

} // namespace extractors

// Paths of the index's items, which it keeps as a folder and a name each (a root's name is
// its whole path): a folder's path rebuilt from its ancestors and remembered, and the item
// at a path, found from the root that holds it down.
#pragma once

#include "platform/metadata/index/IndexDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mdindex {

class ItemPaths
{
public:
    explicit ItemPaths(const IndexDatabase& database);

    // The item's path; nullptr when the index holds no such item or cannot be read. Meant
    // for folders, whose paths many items share: remembered (up to a bound), and valid
    // until the next call.
    const std::string* pathOf(std::int64_t id);

    // The id of the item at the path below one of the roots (its innermost), or of the root
    // itself; none when the index holds nothing there.
    std::optional<std::int64_t> idAt(std::string_view path, const std::vector<std::string>& roots);

private:
    Statement m_parentOf;
    Statement m_child;
    std::unordered_map<std::int64_t, std::string> m_paths;
};

} // namespace mdindex

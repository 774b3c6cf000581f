#include "platform/metadata/index/ItemPaths.h"

#include "utils/DirectoryReader.h"

namespace mdindex {

namespace {

constexpr size_t kRememberedPaths = 65536;

} // namespace

ItemPaths::ItemPaths(const IndexDatabase& database)
    : m_parentOf(database.prepare("SELECT parent, name FROM items WHERE id = ?")),
      m_child(database.prepare("SELECT id FROM items WHERE parent = ? AND name = ?"))
{}

const std::string* ItemPaths::pathOf(std::int64_t id)
{
    if (const auto found = m_paths.find(id); found != m_paths.end())
        return &found->second;
    // Bounded: the folders of a whole computer would be many megabytes. Only paths already
    // handed out from this call on are kept valid.
    if (m_paths.size() >= kRememberedPaths)
        m_paths.clear();
    m_parentOf.bind(1, id);
    if (!m_parentOf.step()) {
        m_parentOf.reset();
        return nullptr;
    }
    const std::int64_t parent = m_parentOf.integer(0);
    std::string name(m_parentOf.text(1));
    m_parentOf.reset();
    if (parent == 0)
        return &m_paths.emplace(id, std::move(name)).first->second;
    // Folders are rarely deeper than a few dozen levels: recursion is fine.
    const std::string* folder = pathOf(parent);
    if (!folder)
        return nullptr;
    return &m_paths.emplace(id, dirs::childPath(*folder, name)).first->second;
}

std::optional<std::int64_t> ItemPaths::idAt(std::string_view path,
                                            const std::vector<std::string>& roots)
{
    const std::string* holder = nullptr;
    for (const std::string& root : roots) {
        const bool holds =
            path == root || root == "/" || (path.starts_with(root) && path[root.size()] == '/');
        if (holds && path.starts_with('/') && (!holder || root.size() > holder->size()))
            holder = &root;
    }
    if (!holder)
        return std::nullopt;
    auto childNamed = [&](std::int64_t parent, std::string_view name) {
        m_child.bind(1, parent).bindBlob(2, name);
        std::optional<std::int64_t> id;
        if (m_child.step())
            id = m_child.integer(0);
        m_child.reset();
        return id;
    };
    std::optional<std::int64_t> id = childNamed(0, *holder);
    for (size_t start = holder->size(); id && start < path.size();) {
        while (start < path.size() && path[start] == '/')
            ++start;
        if (start == path.size())
            break;
        const size_t end = std::min(path.find('/', start), path.size());
        id = childNamed(*id, path.substr(start, end - start));
        start = end;
    }
    return id;
}

} // namespace mdindex

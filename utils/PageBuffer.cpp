#include "utils/PageBuffer.h"

#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

std::size_t pageSize()
{
    static const std::size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? std::size_t(page) : std::size_t(4096);
    }();
    return size;
}

} // namespace

PageBuffer::PageBuffer(std::size_t size) : m_size(size)
{
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t page = pageSize();
    const std::size_t rounded = (size + page - 1) / page * page;
    m_data.reset(static_cast<char*>(std::aligned_alloc(page, rounded ? rounded : page)));
    if (!m_data)
        throw std::bad_alloc();
}

void PageBuffer::Free::operator()(char* data) const
{
    std::free(data);
}

// A buffer for whole-file reads that begins on a page boundary. The kernel copies file data
// into a page-aligned buffer much faster than into one a few bytes past a boundary (where
// the general allocator puts large blocks), so the checksum, the comparison and the copy
// fallback read into one of these.
#pragma once

#include <cstddef>
#include <memory>

class PageBuffer
{
public:
    explicit PageBuffer(std::size_t size);

    char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    struct Free
    {
        void operator()(char* data) const;
    };
    std::unique_ptr<char, Free> m_data;
    std::size_t m_size;
};

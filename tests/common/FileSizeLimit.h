#pragma once

#include <csignal>
#include <sys/resource.h>

// Every file this process writes stops at `bytes` while it lives, as on a full disk (a write
// past it fails with EFBIG).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    void lift()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        m_ok = false;
    }
    bool isSet() const { return m_ok; }

private:
    rlimit m_before{};
    bool m_ok = false;
};

#include "ServerArguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

ServerArguments::ServerArguments(std::string name)
    : m_name(std::move(name))
{}

void ServerArguments::addOption(const std::string &flag, std::string *target)
{
    m_options[flag] = target;
}

void ServerArguments::addSecret(const std::string &flag, const std::string &env, const std::string &what,
                                std::string *target)
{
    Secret secret;
    secret.env = env;
    secret.what = what;
    secret.target = target;
    m_secrets[flag] = secret;
}

bool ServerArguments::parse(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (m_secrets.count(a)) {
            std::cerr << m_name << ": " << a << " is refused (the command line is visible to every local account); use "
                      << a << "-file or " << m_secrets[a].env << "\n";
            return false;
        }
        if (i + 1 >= argc) {
            std::cerr << m_name << ": missing value for " << a << "\n";
            return false;
        }
        std::string v = argv[++i];
        if (a == "--host")
            m_host = v;
        else if (a == "--port")
            m_port = std::atoi(v.c_str());
        else if (a == "--root")
            m_root = v;
        else if (a == "--log")
            m_logFile = v;
        else if (a == "--exit-with")
            m_exitWith = v;
        else if (m_options.count(a))
            *m_options[a] = v;
        else if (a.size() > 5 && a.compare(a.size() - 5, 5, "-file") == 0 && m_secrets.count(a.substr(0, a.size() - 5)))
            m_secrets[a.substr(0, a.size() - 5)].file = v;
        else {
            std::cerr << m_name << ": unknown option " << a << "\n"
                      << "usage: " << m_name << " [--host H] [--port N] [--root DIR] [--log FILE] [--exit-with PID]";
            for (const auto &o : m_options)
                std::cerr << " [" << o.first << " V]";
            for (const auto &o : m_secrets)
                std::cerr << " [" << o.first << "-file FILE]";
            std::cerr << "\n";
            return false;
        }
    }
    if (m_host.rfind("127.", 0) != 0 && m_host != "localhost" && m_host != "::1") {
        std::cerr << m_name << ": refusing to listen outside the loopback range: " << m_host << "\n";
        return false;
    }
    return true;
}

bool ServerArguments::readSecrets()
{
    for (auto &entry : m_secrets) {
        Secret &secret = entry.second;
        if (!secret.file.empty()) {
            if (!readSecretFile(secret))
                return false;
        } else if (const char *value = std::getenv(secret.env.c_str()); value && *value) {
            *secret.target = value;
        }
    }
    return true;
}

bool ServerArguments::readSecretFile(const Secret &secret) const
{
    const std::string what = m_name + ": the " + secret.what + " file " + secret.file;
    const int fd = ::open(secret.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << m_name << ": cannot open the " << secret.what << " file " << secret.file << ": "
                  << std::strerror(errno) << "\n";
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        std::cerr << what << " is not a regular file\n";
    else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        std::cerr << what << " must belong to this user and be readable by nobody else (mode 0600)\n";
        ok = false;
    }
    std::string text;
    char buf[512];
    ssize_t n = 0;
    while (ok && (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    if (!ok || n < 0)
        return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty()) {
        std::cerr << what << " is empty\n";
        return false;
    }
    *secret.target = text;
    return true;
}

#include "LocalServer.h"
#include "ObjectStorageServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The secret file must be a regular file of ours that nobody else may read or write.
bool readSecretFile(const std::string &path, std::string *secret)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "object-storage: cannot open the key secret file " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        std::cerr << "object-storage: the key secret file " << path << " is not a regular file\n";
    else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        std::cerr << "object-storage: the key secret file " << path
                  << " must belong to this user and be readable by nobody else (mode 0600)\n";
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
        std::cerr << "object-storage: the key secret file " << path << " is empty\n";
        return false;
    }
    *secret = text;
    return true;
}

} // namespace

// object-storage --root DIR [--key-id ID] [--key-secret-file FILE] [--buckets a,b] [--public-buckets b]
// The key secret comes from FILE (mode 0600) or the environment (BRASKO_OSS_KEY_SECRET), never
// from the command line, which every local account can read.
int main(int argc, char **argv)
{
    LocalServer server("object-storage");
    ObjectStorageServer::Options options;
    std::string skew = "900";
    std::string secretFile;
    server.addOption("--key-id", &options.keyId);
    server.addOption("--key-secret-file", &secretFile);
    server.addOption("--buckets", &options.buckets);
    server.addOption("--public-buckets", &options.publicBuckets);
    server.addOption("--max-skew", &skew);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key-secret") == 0) {
            std::cerr << "object-storage: --key-secret is refused (the command line is visible to every local "
                         "account); use --key-secret-file or BRASKO_OSS_KEY_SECRET\n";
            return 2;
        }
    }
    if (!server.parseArgs(argc, argv))
        return 2;
    if (!secretFile.empty()) {
        if (!readSecretFile(secretFile, &options.keySecret))
            return 2;
    } else if (const char *env = std::getenv("BRASKO_OSS_KEY_SECRET"); env && *env) {
        options.keySecret = env;
    }
    options.maxSkewSeconds = std::atoi(skew.c_str());
    ObjectStorageServer storage(server, options);
    if (!storage.install())
        return 2;
    return server.run();
}

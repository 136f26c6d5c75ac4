#include "LocalServer.h"
#include "ObjectStorageServer.h"

#include <cstdlib>

// object-storage --root DIR [--key-id ID] [--key-secret-file FILE] [--buckets a,b] [--public-buckets b]
// The key secret comes from FILE (mode 0600) or the environment (BRASKO_OSS_KEY_SECRET), never
// from the command line, which every local account can read.
int main(int argc, char **argv)
{
    LocalServer server("object-storage");
    ObjectStorageServer::Options options;
    std::string skew = "900";
    server.addOption("--key-id", &options.keyId);
    server.addSecret("--key-secret", "BRASKO_OSS_KEY_SECRET", "key secret", &options.keySecret);
    server.addOption("--buckets", &options.buckets);
    server.addOption("--public-buckets", &options.publicBuckets);
    server.addOption("--max-skew", &skew);
    if (!server.parseArgs(argc, argv))
        return 2;
    options.maxSkewSeconds = std::atoi(skew.c_str());
    ObjectStorageServer storage(server, options);
    if (!storage.install())
        return 2;
    return server.run();
}

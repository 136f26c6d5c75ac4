#pragma once

#include <QString>

// Where this installation's outside services are: "<appDir>/deployment.ini",
// group "Deployment". Absent or unusable values fall back to the local stand-in
// services that scripts/run.sh starts. Secrets are never logged.
class Deployment
{
public:
    static QString filePath();

    static QString webServiceBaseUrl();     // WebServiceBaseUrl, scheme and host, no trailing "/"
    static QString cloudDiskBaseUrl();      // CloudDiskBaseUrl
    static QString ossEndpoint();           // OssEndpoint, "host:port" or a URL
    static QString ossAccessKeyId();        // OssAccessKeyId
    static QString ossAccessKeySecret();    // OssAccessKeySecret
    static QString uploadBucketPublicUrl(); // UploadBucketPublicUrl, ends with "/"
    static QString updaterPublicKeyPath();  // UpdaterPublicKey, PEM file (relative: to appDir)

    static QString defaultValue(const QString &key);
    // The stored value when present and plausible, else the default (with a log line).
    static QString value(const QString &key);
};

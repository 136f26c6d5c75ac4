#pragma once

#include "OssClient.h"

class OssCheckpoint;

#include <QString>

struct OssResumableOptions
{
    qint64 partSize = 104857600; // 100 MiB
    int threads = 3;
    QString checkpointFolder;
    OssTransferOptions transfer;
};

// Uploads a file in parts with several threads, each reading its parts from the
// file by offset. A checkpoint in the checkpoint folder records the upload id and
// the finished parts, so that a later call for the same file and key continues
// where an interrupted one stopped (after asking the service which parts it holds);
// a changed file starts a new upload. The checkpoint is removed after success.
// Files no larger than one part go up in a single request. The part size is raised
// to the service's limits: at least 100 KiB, and few enough parts (at most 10000).
class OssResumableUpload
{
public:
    OssResumableUpload(const OssEndpoint &endpoint, const QString &keyId, const QString &keySecret,
                       const OssResumableOptions &options);

    OssOutcome upload(const QString &bucket, const QString &key, const QString &localPath,
                      const OssClient::Headers &extraHeaders = OssClient::Headers());

private:
    OssOutcome prepare(OssClient &client, OssCheckpoint &cp, const QString &cpPath,
                       const OssClient::Headers &extraHeaders);
    OssOutcome sendParts(OssCheckpoint &cp, const QString &cpPath);

    OssEndpoint m_endpoint;
    QString m_keyId;
    QString m_keySecret;
    OssResumableOptions m_options;
};

#pragma once

#include "OssClient.h"

#include <QMap>
#include <QString>

// The record of a multipart upload in progress, kept as JSON in the checkpoint
// folder so that an interrupted upload of the same file continues: the file's
// size and modification time, the upload id and the ETags of finished parts.
class OssCheckpoint
{
public:
    QString localPath;
    qint64 fileSize = 0;
    qint64 modifiedMs = 0;
    QString bucket;
    QString key;
    qint64 partSize = 0;
    QString uploadId;
    QMap<int, OssPart> parts;

    // The checkpoint file of one (file, bucket, key) in a folder.
    static QString pathFor(const QString &folder, const QString &localPath, const QString &bucket, const QString &key);

    bool load(const QString &path);
    bool save(const QString &path, QString *error = nullptr) const;
    // True when the record belongs to this very file content and upload layout.
    bool matches(const OssCheckpoint &current) const;
};

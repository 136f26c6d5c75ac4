#include "OssCheckpoint.h"

#include "AtomicFile.h"
#include "FileTrust.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <json/json.h>
#include <memory>

namespace {
const char *const kMagic = "BraskoUploadCheckpoint";

// Field readers that take a value of another type (or out of range) as absent: the
// library's own conversions throw on those.
std::string textField(const Json::Value &object, const char *name)
{
    const Json::Value &v = object[name];
    return v.isString() ? v.asString() : std::string();
}

qint64 integerField(const Json::Value &object, const char *name)
{
    const Json::Value &v = object[name];
    return v.isInt64() ? qint64(v.asInt64()) : 0;
}
} // namespace

QString OssCheckpoint::pathFor(const QString &folder, const QString &localPath, const QString &bucket,
                               const QString &key)
{
    const QByteArray id =
        QCryptographicHash::hash(
            (QDir::cleanPath(localPath) + QLatin1Char('\n') + bucket + QLatin1Char('\n') + key).toUtf8(),
            QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return QDir(folder).filePath(QStringLiteral("upload_%1.ucp").arg(QString::fromLatin1(id)));
}

bool OssCheckpoint::load(const QString &path)
{
    QFile f(path);
    if (!FileTrust::openRegularFile(f, FileTrust::RefuseLinks) || f.size() > (4 << 20))
        return false;
    const QByteArray text = f.readAll();
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    Json::Value v;
    std::string errors;
    if (!reader->parse(text.constData(), text.constData() + text.size(), &v, &errors) || !v.isObject() ||
        textField(v, "magic") != kMagic)
        return false;
    localPath = QString::fromStdString(textField(v, "file"));
    fileSize = integerField(v, "size");
    modifiedMs = integerField(v, "mtime");
    bucket = QString::fromStdString(textField(v, "bucket"));
    key = QString::fromStdString(textField(v, "key"));
    partSize = integerField(v, "partSize");
    uploadId = QString::fromStdString(textField(v, "uploadId"));
    parts.clear();
    const Json::Value &list = v["parts"];
    if (!list.isArray())
        return !uploadId.isEmpty() && partSize > 0;
    for (const Json::Value &p : list) {
        if (!p.isObject())
            continue;
        OssPart part;
        const Json::Value &number = p["number"];
        part.number = number.isInt() ? number.asInt() : 0;
        part.etag = QByteArray::fromStdString(textField(p, "etag"));
        part.size = integerField(p, "size");
        if (part.number > 0 && !part.etag.isEmpty())
            parts.insert(part.number, part);
    }
    return !uploadId.isEmpty() && partSize > 0;
}

bool OssCheckpoint::save(const QString &path, QString *error) const
{
    Json::Value v(Json::objectValue);
    v["magic"] = kMagic;
    v["file"] = localPath.toStdString();
    v["size"] = Json::Int64(fileSize);
    v["mtime"] = Json::Int64(modifiedMs);
    v["bucket"] = bucket.toStdString();
    v["key"] = key.toStdString();
    v["partSize"] = Json::Int64(partSize);
    v["uploadId"] = uploadId.toStdString();
    Json::Value list(Json::arrayValue);
    for (const OssPart &p : parts) {
        Json::Value e(Json::objectValue);
        e["number"] = p.number;
        e["etag"] = p.etag.toStdString();
        e["size"] = Json::Int64(p.size);
        list.append(e);
    }
    v["parts"] = list;
    Json::StreamWriterBuilder b;
    b["indentation"] = " ";
    return AtomicFile::write(path, QByteArray::fromStdString(Json::writeString(b, v)), error);
}

bool OssCheckpoint::matches(const OssCheckpoint &current) const
{
    return QDir::cleanPath(localPath) == QDir::cleanPath(current.localPath) && fileSize == current.fileSize &&
           modifiedMs == current.modifiedMs && bucket == current.bucket && key == current.key &&
           partSize == current.partSize;
}

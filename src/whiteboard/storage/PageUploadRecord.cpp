#include "PageUploadRecord.h"

#include "AppFolder.h"
#include "BoardFolders.h"
#include "BoardPageSnapshot.h"
#include "StreamSkim.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

const QString PageUploadRecord::kPage = QStringLiteral("1");
const QString PageUploadRecord::kMark = QStringLiteral("2");

namespace {
const int kStrings = 8;
const int kMaxNameInLog = 300;

qint64 nextId()
{
    static QMutex mutex;
    static qint64 last = 0;
    QMutexLocker locker(&mutex);
    last = qMax(last + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
    return last;
}

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMddhhmmss"));
}

// A name from the queue file as a log line keeps it.
QString shortName(const QString &name)
{
    return name.size() <= kMaxNameInLog ? name : name.left(kMaxNameInLog) + QStringLiteral("...");
}

// The part of path below its folder "BraskoSaves" (the board save tree), empty when there is
// none, the path is not absolute and clean, or a link below that folder would lead elsewhere.
QString partBelowSaves(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return QString();
    const QString marker = QStringLiteral("/BraskoSaves/");
    const int at = path.lastIndexOf(marker);
    if (at < 0)
        return QString();
    const QString root = QFileInfo(path.left(at + marker.size() - 1)).canonicalFilePath();
    const QString rest = path.mid(at + marker.size());
    const QFileInfo file(path);
    if (file.exists() && (root.isEmpty() || file.canonicalFilePath() != root + QLatin1Char('/') + rest))
        return QString();
    return rest;
}
} // namespace

PageUploadRecord PageUploadRecord::page(const BoardPageSnapshot &s, const QString &unionId)
{
    PageUploadRecord r;
    r.id = nextId();
    r.type = kPage;
    r.imagePath = s.imageFilePath;
    r.imageKey = s.imageKey;
    r.statePath = s.stateFilePath;
    r.stateKey = s.stateKey;
    r.createTime = timeText(s.createTime);
    r.unionId = unionId;
    r.deviceId = AppFolder::deviceId();
    return r;
}

PageUploadRecord PageUploadRecord::mark(const QString &path, const QString &key, const QDateTime &time,
                                        const QString &unionId)
{
    PageUploadRecord r;
    r.id = nextId();
    r.type = kMark;
    r.imagePath = path;
    r.imageKey = key;
    r.createTime = timeText(time);
    r.unionId = unionId;
    r.deviceId = AppFolder::deviceId();
    return r;
}

QString PageUploadRecord::name() const
{
    return shortName(imagePath.mid(imagePath.lastIndexOf(QLatin1Char('/')) + 1));
}

QString PageUploadRecord::workName() const
{
    return (isPage() ? QStringLiteral("page %1") : QStringLiteral("mark %1")).arg(name());
}

bool PageUploadRecord::namesItsOwnFiles(QString *why) const
{
    static const QRegularExpression day(QStringLiteral("^[0-9]{8}$"));
    static const QRegularExpression markName(QStringLiteral("^[0-9]{14}\\.png$"));
    const QString rest = partBelowSaves(imagePath);
    const QStringList parts = rest.split(QLatin1Char('/'));
    const QString file = parts.last();
    const bool inDay = !parts.isEmpty() && day.match(parts.first()).hasMatch();
    const bool keyOfFile = imageKey.startsWith(QLatin1String("BraskoSaves/")) &&
                           imageKey.endsWith(QLatin1Char('/') + file) && QDir::cleanPath(imageKey) == imageKey;
    bool fine = false;
    if (type == kPage) {
        const QString state = imagePath.left(imagePath.size() - 4) + QStringLiteral(".xml");
        fine = inDay && parts.size() == 2 && file.endsWith(QLatin1String(".jpg")) &&
               BoardFolders::isPageFileName(file) && keyOfFile && statePath == state &&
               partBelowSaves(statePath) == rest.left(rest.size() - 4) + QStringLiteral(".xml") &&
               stateKey == BoardFolders::stateKeyFor(imageKey);
    } else if (type == kMark) {
        fine = inDay && parts.size() == 3 && parts.at(1) == QLatin1String("ScreenMarks") &&
               markName.match(file).hasMatch() && keyOfFile &&
               imageKey.endsWith(QStringLiteral("/ScreenMarks/") + file) && statePath.isEmpty() && stateKey.isEmpty();
    }
    if (!fine && why)
        *why = QStringLiteral("it names no page or screen mark of a board folder: %1").arg(shortName(imagePath));
    return fine;
}

QByteArray PageUploadRecord::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_13);
    out << id << type << imagePath << imageKey << statePath << stateKey << createTime << unionId << deviceId;
    return bytes;
}

PageUploadRecord PageUploadRecord::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_13);
    PageUploadRecord r;
    in >> r.id >> r.type >> r.imagePath >> r.imageKey >> r.statePath >> r.stateKey >> r.createTime >> r.unionId >>
        r.deviceId;
    return r;
}

qint64 PageUploadRecord::measure(const char *data, qint64 size, bool strict)
{
    qint64 pos = 0;
    qint64 id = 0;
    if (!StreamSkim::int64(data, size, &pos, &id))
        return -1;
    for (int field = 0; field < kStrings; ++field) {
        qint64 chars = 0;
        if (!StreamSkim::string(data, size, &pos, &chars))
            return -1;
        // Every record has a type and a picture: zeros would read as a record of empty strings.
        if ((field == 0 || field == 1) && chars < 1)
            return -1;
        if (strict && ((field == 0 && chars != 1) || (field == 1 && chars < 2)))
            return -1;
    }
    if (strict) {
        const PageUploadRecord r = fromBytes(QByteArray::fromRawData(data, int(pos)));
        if (id <= 0 || (r.type != kPage && r.type != kMark) || !r.imagePath.startsWith(QLatin1Char('/')) ||
            r.imagePath.contains(QChar(0)))
            return -1;
    }
    return pos;
}

void PageUploadRecord::registerMetaType()
{
    qRegisterMetaType<PageUploadRecord>("PageUploadRecord");
}

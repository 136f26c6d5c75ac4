#include "PageIndexEntry.h"

#include "AppFolder.h"
#include "BoardFolders.h"
#include "Deployment.h"
#include "LoginUser.h"
#include "OrderedRequests.h"

#include <QList>
#include <QPair>
#include <QPointer>

#include <algorithm>

PageIndexEntry::PageIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize,
                               const QDateTime &createTime)
    : m_filePath(filePath)
    , m_type(type)
    , m_fileSize(fileSize)
    , m_createTime(createTime)
{}

PageIndexEntry &PageIndexEntry::savedBy(const QString &unionId, const QString &deviceId)
{
    m_unionId = unionId;
    m_deviceId = deviceId;
    return *this;
}

QJsonObject PageIndexEntry::toJson() const
{
    const QString image = Deployment::uploadBucketPublicUrl() + m_filePath;
    QJsonObject o;
    o.insert(QStringLiteral("device_id"), m_deviceId.isEmpty() ? AppFolder::deviceId() : m_deviceId);
    o.insert(QStringLiteral("image"), image);
    // The state file's key is the one its upload used, under the same public address.
    const QString stateKey = BoardFolders::stateKeyFor(m_filePath);
    if (m_type == QLatin1String("1") && !stateKey.isEmpty())
        o.insert(QStringLiteral("xml_path"), Deployment::uploadBucketPublicUrl() + stateKey);
    o.insert(QStringLiteral("unionid"), m_unionId.isEmpty() ? LoginUser::getUserLoginWXId() : m_unionId);
    o.insert(QStringLiteral("file_memory"), double(m_fileSize));
    o.insert(QStringLiteral("type"), m_type);
    o.insert(QStringLiteral("time"), m_createTime.toString(QStringLiteral("yyyyMMddhhmmss")));
    return o;
}

namespace {
QList<QPair<QPointer<QObject>, PageIndexEntry::Taken>> &listeners()
{
    static QList<QPair<QPointer<QObject>, PageIndexEntry::Taken>> all;
    return all;
}
} // namespace

void PageIndexEntry::onTaken(QObject *context, Taken taken)
{
    listeners().append(qMakePair(QPointer<QObject>(context), std::move(taken)));
}

void PageIndexEntry::post() const
{
    const QJsonObject entry = toJson();
    OrderedRequests::send(NetworkManager::AddBlackBoard, entry, [entry](int code) {
        if (code != 0)
            return;
        auto &all = listeners();
        all.erase(std::remove_if(all.begin(), all.end(), [](const auto &l) { return !l.first; }), all.end());
        for (const auto &l : QList<QPair<QPointer<QObject>, Taken>>(all)) {
            if (l.first)
                l.second(entry);
        }
    });
}

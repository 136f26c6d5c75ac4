#include "PageIndexEntry.h"

#include "AppFolder.h"
#include "BoardFolders.h"
#include "Deployment.h"
#include "LoginUser.h"
#include "OrderedRequests.h"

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

void PageIndexEntry::post() const
{
    OrderedRequests::send(NetworkManager::AddBlackBoard, toJson());
}

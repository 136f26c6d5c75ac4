#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;

// The index entry of an uploaded page ("1") or mark ("2") picture for the web service:
// the public picture address, for a page the address of its state file (the key its upload
// used, BoardFolders::stateKeyFor), the device and the user (this device and the user logged
// in now, unless savedBy names those of an upload that waited).
class PageIndexEntry
{
public:
    PageIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize, const QDateTime &createTime);

    // The user and device of a page saved earlier; an empty one stands for this device, or the
    // user logged in now.
    PageIndexEntry &savedBy(const QString &unionId, const QString &deviceId);

    QJsonObject toJson() const;
    // Posts the entry (request type 5) after every index entry posted before it has its
    // answer (OrderedRequests), so that the entries arrive in the order they are posted; the
    // answer is examined only to tell those listening of an entry the service took.
    void post() const;

    // Tells taken of each entry the service took (code 0), on the GUI thread, while context lives.
    using Taken = std::function<void(const QJsonObject &entry)>;
    static void onTaken(QObject *context, Taken taken);

private:
    QString m_unionId;
    QString m_deviceId;
    QString m_filePath;
    QString m_type;
    qlonglong m_fileSize = 0;
    QDateTime m_createTime;
};

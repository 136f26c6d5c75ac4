#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The index entry of an uploaded page ("1") or mark ("2") picture for the web service:
// the public picture address, for a page the address of its state file (the key its upload
// used, BoardFolders::stateKeyFor), the device and the user.
class PageIndexEntry
{
public:
    PageIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize, const QDateTime &createTime);

    QJsonObject toJson() const;
    // Posts the entry (request type 5); the reply is not examined, and the request's
    // manager deletes itself once it has one.
    void post() const;

private:
    QString m_filePath;
    QString m_type;
    qlonglong m_fileSize = 0;
    QDateTime m_createTime;
};

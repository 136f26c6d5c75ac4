#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;

// The index entry of an uploaded page ("1") or mark ("2") picture for the web service:
// the public picture address, for a page the address of its state file (the key its upload
// used, BoardFolders::stateKeyFor), the device and the user.
class PageIndexEntry
{
public:
    PageIndexEntry(const QString &filePath, const QString &type, qlonglong fileSize, const QDateTime &createTime);

    QJsonObject toJson() const;
    // Posts the entry (request type 5); the request's manager deletes itself once it has a
    // reply, which is examined only to tell those listening of an entry the service took.
    void post() const;

    // Tells taken of each entry the service took (code 0), on the GUI thread, while context lives.
    using Taken = std::function<void(const QJsonObject &entry)>;
    static void onTaken(QObject *context, Taken taken);

private:
    QString m_filePath;
    QString m_type;
    qlonglong m_fileSize = 0;
    QDateTime m_createTime;
};

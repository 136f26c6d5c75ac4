#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Cloud pages for tests, as the page save stores them (the state file of a page naming inserted
// picture copies beside it), and the local services that keep and list them.
namespace cloudpage {

// Starts the local object storage over the folder store and the web service listing from it,
// and names both in appDir's deployment.
inline bool startServices(const QString &appDir, const QString &store, LocalServerProcess *storage,
                          LocalServerProcess *web)
{
    const QString keyId = QStringLiteral("BRASKOTESTKEY001");
    const QString secret = QStringLiteral("BraskoTestSecret0123456789wxyz");
    if (!writeUnreachableDeployment(appDir) || !storage->startObjectStorage(store, keyId, secret) ||
        !web->start(QStringLiteral("web-service"), {"--object-root", store}))
        return false;
    return writeServiceDeployment(appDir, storage->baseUrl(), keyId, secret, web->baseUrl());
}

// Lists the page whose picture is at imageUrl for user, as the index entry of its upload does.
inline bool indexPage(const LocalServerProcess &web, const QString &imageUrl, const QDateTime &created,
                      const QString &user = QStringLiteral("teacher-1"))
{
    const QJsonObject entry{{"device_id", "P-OTHER"},
                            {"image", imageUrl},
                            {"xml_path", imageUrl.left(imageUrl.size() - 4) + ".xml"},
                            {"unionid", user},
                            {"file_memory", 1000},
                            {"type", "1"},
                            {"time", created.toString("yyyyMMddhhmmss")}};
    return httpRequest("POST", web.baseUrl() + "/brasko/blackboard/addsingleblackboard", QJsonDocument(entry).toJson(),
                       "application/json")
               .status == 200;
}

// "<pageName>_picture_<n>.png" for n from 1 to count.
inline QStringList pictureNames(const QString &pageName, int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("%1_picture_%2.png").arg(pageName).arg(n);
    return names;
}

// The state file of page id created at time ("yyyyMMddhhmmss"), with one picture item per name.
inline QByteArray stateNaming(int id, const QString &time, const QStringList &pictures)
{
    QByteArray items;
    for (const QString &picture : pictures) {
        items += "  <Item itemtype=\"65538\" filepath=\"" + picture.toUtf8() +
                 "\" rectL=\"0\" rectR=\"64\" rectT=\"0\" rectB=\"48\" pointX=\"100\" pointY=\"100\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SceneState id=\"" + QByteArray::number(id) +
           "\" createtime=\"" + time.toLatin1() + "\" updatetime=\"" + time.toLatin1() +
           "\" rectL=\"0\" rectR=\"5760\" rectT=\"0\" rectB=\"3240\" bgcolor=\"#143c28\" bgstyle=\"0\">\n" + items +
           "</SceneState>\n";
}

} // namespace cloudpage

#pragma once

#include "BoardFolders.h"

#include <QString>
#include <QtGlobal>

class BoardScene;

// One cloud page of a day query: its addresses at the upload bucket, its creation time,
// where its files were downloaded to and the page made from them.
struct MyBoardInfo
{
    int totalCount = 0;
    qint64 id = 0;        // the service's id; 0 when the answer gave none that is usable
    QString imgPath;      // URL of the page picture (JPEG)
    QString xmlPath;      // URL of the page state file, beside the picture
    QString time;         // creation time, "yyyyMMddhhmmss"
    QString localImgPath; // empty until both files of the page were downloaded
    QString localXmlPath;
    BoardScene *scene = nullptr;

    // The state file's URL from the picture's: the final ".jpg" becomes ".xml", as the
    // page save named its objects (BoardFolders::stateKeyFor).
    static QString xmlPathFor(const QString &imgPath) { return BoardFolders::stateKeyFor(imgPath); }
};

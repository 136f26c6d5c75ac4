#pragma once

#include "DownloadBoardPageThread.h"
#include "MyBoardInfo.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

class BoardScene;
class BoardView;
class PageAllowance;

// The board list's "Mine" pages and its dealings with the web service: the month and day
// queries, the download of a day's cloud pages (one at a time: a newer day stops the one
// under way), the pages made from them and their release, the deletion of a cloud page, and
// the open pages the user uploads, which join Mine as soon as the service took them.
// The board list shows what it is told through the signals.
class MyBoardCloud : public QObject
{
    Q_OBJECT
public:
    MyBoardCloud(BoardView *view, QObject *parent);
    ~MyBoardCloud() override;

    QList<BoardScene *> myScenes() const { return m_myScenes; }
    QList<MyBoardInfo> myBoardInfos() const { return m_myBoardInfos; }
    QList<QString> myBoardDates() const { return m_myBoardDates; }
    // The download under way, if any.
    DownloadBoardPageThread *download() const { return m_download; }

    // The month query (type 9) around date.
    void askMonth(const QDate &date);
    // The day query (type 10) for day ("yyyy-MM-dd", or empty after a login).
    void askDay(const QString &day);
    // While held (a question about Mine is open), answers and downloads wait.
    void setHeld(bool held) { m_held = held; }

    // A new page of a logged-in user joins Mine.
    void addPage(BoardScene *scene);
    // 1 plus the largest id among the pages of Mine.
    int getMaxMyCloudID() const;
    // The service's id of a page of Mine: -1 when the cloud has not listed it, 0 when it gave
    // none that is usable.
    qint64 idOf(BoardScene *scene) const;
    // Asks the service to delete a listed page and lets the page go from Mine.
    void deletePage(BoardScene *scene);
    // Lets every page of Mine go.
    void releaseAll();
    // Deletes the pages let go while the view showed them, once it no longer does.
    void deleteRetiredScenes();

signals:
    void datesAnswered(QList<QString> dates);
    // The day has no page to show.
    void dayEmptied();
    // Mine holds scenes now, in this order: a day was downloaded.
    void dayOpened(QList<BoardScene *> scenes);
    // The first page of a downloaded day, to be shown.
    void firstPageOfDay(BoardScene *scene);
    // An uploaded open page joined Mine, or took the place of its copy.
    void pageJoined(BoardScene *scene);
    void pageReplaced(BoardScene *copy, BoardScene *page);

public slots:
    void downloadBoardList();
    void onDownloadBoardInfoResult();
    void onRequestFinishedByCalendar(int code, QString msg, QVariant data);
    void onRequestFinishedByDate(int code, QString msg, QVariant data);

private:
    // The answer to day query number query; dropped when a newer one was sent.
    void takeDayAnswer(int query, int code, const QVariant &data);
    void takeDownload(DownloadBoardPageThread *thread);
    void startNextDownload();
    // The page of a downloaded record, read within day (what the day's pages may hold together).
    BoardScene *sceneFromRecord(const MyBoardInfo &info, PageAllowance *day);
    // Lets a page go: a page the view also holds keeps living, unmarked; one the view shows
    // waits until it is no longer shown; any other goes now.
    void releaseScene(BoardScene *scene);
    void pageUploaded(const QJsonObject &entry);

    QPointer<BoardView> m_view;
    QList<QString> m_myBoardDates;
    QList<MyBoardInfo> m_myBoardInfos;
    QList<BoardScene *> m_myScenes;
    // The service's id of each downloaded page in m_myScenes (0: none usable).
    QHash<BoardScene *, qint64> m_myIds;
    // The open pages of Mine (new or uploaded), with the day query that was the latest when
    // they joined: an answer to an older query does not know them.
    QHash<BoardScene *, int> m_joinedAt;
    // Cloud pages deleted in this run: a later download does not bring them back.
    QSet<qint64> m_deletedIds;
    QList<BoardScene *> m_retired;
    // Each query counts up; an answer or download of an older one is dropped.
    int m_dayQuery = 0;
    int m_monthQuery = 0;
    bool m_held = false;
    // The download under way, and the one that waits for it to end.
    QPointer<DownloadBoardPageThread> m_download;
    QPointer<DownloadBoardPageThread> m_nextDownload;
};

#include "MyBoardCloud.h"

#include "BoardScene.h"
#include "BoardView.h"
#include "CloudDayAnswer.h"
#include "CloudDayBox.h"
#include "Deployment.h"
#include "DetachedThreads.h"
#include "DownloadBoardPageThread.h"
#include "Logger.h"
#include "LoginUser.h"
#include "NetworkManager.h"
#include "PageAllowance.h"
#include "PageIndexEntry.h"
#include "ReadInPartBox.h"
#include "SceneStateFile.h"

#include <QJsonArray>
#include <QTimer>

#include <limits>

MyBoardCloud::MyBoardCloud(BoardView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    PageIndexEntry::onTaken(this, [this](const QJsonObject &entry) { pageUploaded(entry); });
}

MyBoardCloud::~MyBoardCloud()
{
    delete m_nextDownload;
    // A download still running is stopped and goes once it has ended.
    if (m_download) {
        disconnect(m_download, nullptr, this, nullptr);
        m_download->stop();
        m_download->setParent(nullptr);
        DetachedThreads::adopt(m_download);
        connect(m_download, &QThread::finished, m_download, &QObject::deleteLater);
        // It may have ended before the line above.
        if (m_download->isFinished())
            m_download->deleteLater();
    }
    releaseAll();
    // Pages still shown stay with the view.
    m_retired.clear();
}

void MyBoardCloud::askMonth(const QDate &date)
{
    if (!date.isValid())
        return;
    const int query = ++m_monthQuery;
    auto *manager = new NetworkManager(this);
    connect(manager, &NetworkManager::requestFinished, this,
            [this, manager, query](int code, QString msg, QVariant data) {
                manager->deleteLater();
                // Only the answer to the latest month query marks the calendar.
                if (query == m_monthQuery)
                    onRequestFinishedByCalendar(code, msg, data);
            });
    QVariantMap form;
    form.insert(QStringLiteral("unionid"), LoginUser::getUserLoginWXId());
    form.insert(QStringLiteral("start_time"), date.addMonths(-1).toString(QStringLiteral("yyyy-MM-dd")));
    form.insert(QStringLiteral("end_time"), date.addMonths(1).addDays(15).toString(QStringLiteral("yyyy-MM-dd")));
    manager->getMyBlackBoardOffCalendar(form);
}

void MyBoardCloud::askDay(const QString &day)
{
    const int query = ++m_dayQuery;
    auto *manager = new NetworkManager(this);
    connect(manager, &NetworkManager::requestFinished, this, [this, manager, query](int code, QString, QVariant data) {
        manager->deleteLater();
        takeDayAnswer(query, code, data);
    });
    QVariantMap form;
    form.insert(QStringLiteral("unionid"), LoginUser::getUserLoginWXId());
    form.insert(QStringLiteral("search_time"), day);
    form.insert(QStringLiteral("pageNum"), QStringLiteral("1"));
    form.insert(QStringLiteral("pageSize"), QString::number(CloudDayAnswer::maxRecords));
    manager->getMyBlackBoardList(form);
}

void MyBoardCloud::takeDayAnswer(int query, int code, const QVariant &data)
{
    if (query != m_dayQuery) {
        Logger::s_add(QStringLiteral("board list: answer to an older day query dropped"));
        return;
    }
    if (m_held) {
        QTimer::singleShot(100, this, [this, query, code, data] { takeDayAnswer(query, code, data); });
        return;
    }
    onRequestFinishedByDate(code, QString(), data);
}

void MyBoardCloud::onRequestFinishedByCalendar(int code, QString, QVariant data)
{
    if (code != 0)
        return;
    m_myBoardDates.clear();
    for (const QJsonValue &v : data.toJsonArray())
        m_myBoardDates.append(v.toString());
    emit datesAnswered(m_myBoardDates);
}

void MyBoardCloud::onRequestFinishedByDate(int code, QString, QVariant data)
{
    if (code != 0)
        return;
    m_myBoardInfos = CloudDayAnswer::read(data);
    if (m_myBoardInfos.isEmpty()) {
        emit dayEmptied();
        return;
    }
    downloadBoardList();
}

void MyBoardCloud::downloadBoardList()
{
    auto *thread = new DownloadBoardPageThread(this);
    thread->setProperty("query", m_dayQuery);
    connect(thread, &QThread::finished, this, &MyBoardCloud::onDownloadBoardInfoResult);
    thread->setBoardInfoList(m_myBoardInfos);
    // One download at a time: the one under way stops, and this one starts once it has ended.
    // One that waited and was not started yet is overtaken.
    delete m_nextDownload;
    m_nextDownload = thread;
    if (m_download && m_download->isRunning()) {
        m_download->stop();
        return;
    }
    startNextDownload();
}

void MyBoardCloud::startNextDownload()
{
    if (!m_nextDownload)
        return;
    m_download = m_nextDownload;
    m_nextDownload = nullptr;
    m_download->start(QThread::InheritPriority);
}

void MyBoardCloud::onDownloadBoardInfoResult()
{
    auto *thread = qobject_cast<DownloadBoardPageThread *>(sender());
    if (!thread)
        return;
    if (thread == m_download)
        m_download = nullptr;
    startNextDownload();
    takeDownload(thread);
}

BoardScene *MyBoardCloud::sceneFromRecord(const MyBoardInfo &info, PageAllowance *day)
{
    if (info.localXmlPath.isEmpty())
        return nullptr;
    SceneState state;
    if (!readSceneStateFile(info.localXmlPath, &state, day))
        return nullptr;
    auto *scene = new BoardScene;
    scene->applySceneState(&state);
    scene->setActiveView(m_view);
    scene->setCreateTime(QDateTime::fromString(info.time, QStringLiteral("yyyyMMddhhmmss")));
    // A copy of a cloud page (perhaps of another device) is saved, once edited, under a
    // fresh local id: it never writes over the files of a local page.
    QPointer<BoardView> view = m_view;
    scene->setLocalIdForSave(
        [view](BoardScene *s) { return view ? view->freshPageId(s->createTime().date()) : s->id(); });
    return scene;
}

void MyBoardCloud::takeDownload(DownloadBoardPageThread *thread)
{
    const int query = thread->property("query").toInt();
    if (query != m_dayQuery) {
        Logger::s_add(QStringLiteral("board list: download of an older day query dropped"));
        thread->deleteLater();
        return;
    }
    if (m_held) {
        QTimer::singleShot(100, thread, [this, thread] { takeDownload(thread); });
        return;
    }
    thread->deleteLater();
    thread->getBoardInfoList(m_myBoardInfos);
    if (thread->refusal() != CloudDayAllowance::Fits) {
        // Nothing of the day came: shown as a day without pages, and the teacher is told why.
        const QDate day = QDate::fromString(m_myBoardInfos.value(0).time.left(8), QStringLiteral("yyyyMMdd"));
        const CloudDayAllowance::Refusal refusal = thread->refusal();
        const WriteFailure disk = thread->diskFailure();
        const CloudDayAllowance allowance = thread->allowance();
        emit dayEmptied();
        QTimer::singleShot(0, this, [=] { CloudDayBox::tell(day, refusal, disk, allowance); });
        return;
    }
    QList<BoardScene *> fresh;
    m_myIds.clear();
    QSet<QString> listed;
    // The day's pages together are bounded as each page is.
    PageAllowance day = PageAllowance::cloudDay();
    for (MyBoardInfo &info : m_myBoardInfos) {
        listed.insert(info.imgPath);
        // A page deleted while its day was asked for again does not come back.
        info.scene = m_deletedIds.contains(info.id) ? nullptr : sceneFromRecord(info, &day);
        if (info.scene) {
            fresh.append(info.scene);
            m_myIds.insert(info.scene, info.id);
        }
    }
    QStringList partial;
    for (BoardScene *s : qAsConst(fresh)) {
        if (s->readInPart())
            partial.append(s->fileNameNoSuffix());
    }
    if (!partial.isEmpty())
        QTimer::singleShot(0, this, [partial] { ReadInPartBox::tellCloud(partial); });
    // Open pages that joined Mine after this query was sent stay unless it lists them: its
    // answer did not know them yet.
    QList<BoardScene *> kept;
    QList<BoardScene *> old;
    for (BoardScene *s : qAsConst(m_myScenes)) {
        const bool joinedLater = m_joinedAt.value(s, -1) >= query && s->isCloudAndLocal() && m_view &&
                                 m_view->scenes.contains(s) &&
                                 !listed.contains(Deployment::uploadBucketPublicUrl() + s->pageImageKey());
        (joinedLater ? kept : old).append(s);
    }
    m_myScenes = kept + fresh;
    emit dayOpened(m_myScenes);
    for (BoardScene *s : qAsConst(old))
        releaseScene(s);
    deleteRetiredScenes();
    if (!fresh.isEmpty())
        emit firstPageOfDay(fresh.first());
}

void MyBoardCloud::pageUploaded(const QJsonObject &entry)
{
    const QString user = LoginUser::getUserLoginWXId();
    if (!m_view || user.isEmpty() || entry.value(QStringLiteral("type")).toString() != QLatin1String("1") ||
        entry.value(QStringLiteral("unionid")).toString() != user)
        return;
    const QString image = entry.value(QStringLiteral("image")).toString();
    BoardScene *page = nullptr;
    for (BoardScene *s : qAsConst(m_view->scenes)) {
        if (Deployment::uploadBucketPublicUrl() + s->pageImageKey() == image)
            page = s;
    }
    if (!page || m_myScenes.contains(page))
        return;
    page->setCloudAndLocal(true);
    m_joinedAt.insert(page, m_dayQuery);
    // Its copy from an earlier download gives way to it, and it keeps the service's id.
    for (MyBoardInfo &info : m_myBoardInfos) {
        BoardScene *copy = info.scene;
        if (info.imgPath != image || !copy || !m_myScenes.contains(copy))
            continue;
        m_myScenes.replace(m_myScenes.indexOf(copy), page);
        m_myIds.insert(page, m_myIds.take(copy));
        info.scene = page;
        emit pageReplaced(copy, page);
        releaseScene(copy);
        return;
    }
    m_myScenes.append(page);
    emit pageJoined(page);
}

void MyBoardCloud::addPage(BoardScene *scene)
{
    m_joinedAt.insert(scene, m_dayQuery);
    m_myScenes.append(scene);
}

int MyBoardCloud::getMaxMyCloudID() const
{
    int most = 0;
    for (BoardScene *s : qAsConst(m_myScenes))
        most = qMax(most, s->id());
    // A page file may hold the largest id there is: the next one stays at it.
    return most < std::numeric_limits<int>::max() ? most + 1 : most;
}

qint64 MyBoardCloud::idOf(BoardScene *scene) const
{
    return m_myIds.value(scene, -1);
}

void MyBoardCloud::deletePage(BoardScene *scene)
{
    const qint64 id = m_myIds.value(scene, -1);
    if (id <= 0)
        return;
    auto *manager = new NetworkManager(this);
    // A download under way may bring the page back: it stays out unless the service refuses.
    m_deletedIds.insert(id);
    connect(manager, &NetworkManager::requestFinished, this, [this, manager, id](int code, QString, QVariant) {
        if (code != 0) {
            Logger::s_add(QStringLiteral("delete cloud page %1 failed: code %2").arg(id).arg(code));
            m_deletedIds.remove(id);
        }
        manager->deleteLater();
    });
    QVariantMap form;
    form.insert(QStringLiteral("unionid"), LoginUser::getUserLoginWXId());
    form.insert(QStringLiteral("id"), id);
    manager->deleteMyBlackBoard(form);
    for (MyBoardInfo &info : m_myBoardInfos) {
        if (info.scene == scene)
            info.scene = nullptr;
    }
    m_myIds.remove(scene);
    m_myScenes.removeOne(scene);
    // The page goes once the view no longer shows it.
    releaseScene(scene);
}

void MyBoardCloud::releaseAll()
{
    const QList<BoardScene *> old = m_myScenes;
    m_myScenes.clear();
    m_myIds.clear();
    for (MyBoardInfo &info : m_myBoardInfos)
        info.scene = nullptr;
    for (BoardScene *s : old)
        releaseScene(s);
}

void MyBoardCloud::releaseScene(BoardScene *scene)
{
    if (!scene)
        return;
    m_joinedAt.remove(scene);
    if (scene->isCloudAndLocal()) {
        scene->setCloudAndLocal(false);
        return;
    }
    // A page the view shows lives on until it is left; its save works from a snapshot.
    if (m_view && m_view->scene() == scene) {
        if (!m_retired.contains(scene))
            m_retired.append(scene);
        return;
    }
    m_retired.removeOne(scene);
    delete scene;
}

void MyBoardCloud::deleteRetiredScenes()
{
    const QList<BoardScene *> retired = m_retired;
    for (BoardScene *s : retired) {
        if (!(m_view && m_view->scene() == s) && !m_myScenes.contains(s)) {
            m_retired.removeOne(s);
            delete s;
        }
    }
}

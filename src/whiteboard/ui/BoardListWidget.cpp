#include "BoardListWidget.h"

#include "BoardListCalendar.h"
#include "BoardListForm.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "CloudDayAnswer.h"
#include "DownloadBoardPageThread.h"
#include "Logger.h"
#include "LoginUser.h"
#include "MessageBoxCustom.h"
#include "NetworkManager.h"
#include "PageAllowance.h"
#include "ReadInPartBox.h"
#include "SceneStateFile.h"
#include "ScreenGeometry.h"
#include "ThumbnailView.h"
#include "WindowLook.h"

#include <QBoxLayout>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <limits>

namespace {
const char *kTimeFormat = "yyyyMMddhhmmss";

QString dayText(const QDate &date)
{
    return QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

BoardListWidget::BoardListWidget(BoardView *view, QWidget *parent)
    : QWidget(parent)
    , ui(new BoardListForm)
    , m_view(view)
{
    ui->setupUi(this);
    WindowLook::setTranslucent(this);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    ui->stackedWidget->setCurrentWidget(ui->pageLocalBoard);
    m_isDragging = false;

    for (QWidget *contents : {ui->scrollAreaLocalBoard, ui->scrollAreaMyBoard}) {
        auto *layout = new QHBoxLayout(contents);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch();
    }

    connect(ui->toolButtonLogin, &QToolButton::clicked, this, &BoardListWidget::onClickedLoginBtn);
    connect(ui->toolButtonMy, &QToolButton::clicked, this, &BoardListWidget::onClickedMyBoardBtn);
    connect(ui->toolButtonLocal, &QToolButton::clicked, this, &BoardListWidget::onClickedLocalBoardBtn);
    connect(ui->toolButtonCalendar, &QToolButton::clicked, this, &BoardListWidget::onClickedCalendarBtn);
    connect(this, &BoardListWidget::loginBoardSuccessed, this, &BoardListWidget::onLoginBoardSuccessed);

    const QDate today = QDate::currentDate();
    m_myCalendar = new BoardListCalendar;
    m_myCalendar->onCurrentPageChanged(today.year(), today.month());
    connect(m_myCalendar, &BoardListCalendar::initInfoBaordCalendar, this,
            &BoardListWidget::onGetMyBlackBoardByCalendar);
    connect(this, &BoardListWidget::getBoardDateListSuccess, m_myCalendar, &BoardListCalendar::setBoardDateList);
    connect(m_myCalendar, &QCalendarWidget::clicked, this, &BoardListWidget::onSetCheckDate);

    m_localCalendar = new BoardListCalendar;
    m_localCalendar->onCurrentPageChanged(today.year(), today.month());
    connect(m_localCalendar, &QCalendarWidget::clicked, this, &BoardListWidget::onSetCheckDate);
}

BoardListWidget::~BoardListWidget()
{
    // A download still running finishes on its own and then goes.
    for (DownloadBoardPageThread *t : findChildren<DownloadBoardPageThread *>(QString(), Qt::FindDirectChildrenOnly)) {
        disconnect(t, nullptr, this, nullptr);
        if (t->isRunning()) {
            t->setParent(nullptr);
            connect(t, &QThread::finished, t, &QObject::deleteLater);
        }
    }
    delete m_myCalendar;
    delete m_localCalendar;
    takeOutViews(m_myViews, ui->scrollAreaMyBoard);
    takeOutViews(m_localViews, ui->scrollAreaLocalBoard);
    for (BoardScene *s : qAsConst(m_myScenes))
        releaseScene(s);
    m_myScenes.clear();
    // Pages still shown stay with the view.
    m_retired.clear();
    delete ui;
}

void BoardListWidget::retranslateForm()
{
    ui->retranslateUi(this);
    // The calendar button names the tab's chosen day once there is one.
    const QString day = onMinePage() ? m_myDate : m_localDate;
    if (!day.isEmpty())
        ui->toolButtonCalendar->setText(day);
    else if (onMinePage())
        ui->toolButtonCalendar->setText(tr("Select date"));
    else
        ui->toolButtonCalendar->setText(tr(" 选择日期"));
}

bool BoardListWidget::loggedIn() const
{
    return !LoginUser::getUserLoginWXId().isEmpty();
}

bool BoardListWidget::onMinePage() const
{
    QWidget *page = ui->stackedWidget->currentWidget();
    return page == ui->pageMyBoard || page == ui->pageLogin;
}

void BoardListWidget::show(QList<BoardScene *> scenes, BoardScene *current)
{
    deleteRetiredScenes();
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        // The first opening shows Mine: the cloud pages of a user who is logged in, the login
        // page to anyone else.
        ui->stackedWidget->setCurrentWidget(loggedIn() ? ui->pageMyBoard : ui->pageLogin);
        ui->labelBtn->move(ui->toolButtonMy->pos());
        ui->toolButtonMy->setEnabled(false);
        ui->toolButtonLocal->setEnabled(true);
        retranslateForm();
    }
    if (onMinePage()) {
        ui->toolButtonCalendar->setVisible(loggedIn());
        ui->stackedWidget->setCurrentWidget(loggedIn() ? ui->pageMyBoard : ui->pageLogin);
    } else {
        ui->toolButtonCalendar->show();
    }
    QWidget::show();
    addScenes(m_myScenes, m_myViews, true);
    addScenes(scenes, m_localViews, false);
    if (ui->stackedWidget->currentWidget() == ui->pageMyBoard)
        setSelectedScene(m_myViews, current, ui->scrollArea, m_selectedView);
    else
        setSelectedScene(m_localViews, current, ui->scrollArea_2, m_selectedView);
    update();
}

void BoardListWidget::close()
{
    QWidget::close();
    m_myCalendar->close();
    m_localCalendar->close();
}

void BoardListWidget::addScene(QList<ThumbnailView *> &views, BoardScene *scene, bool isLogin)
{
    if (!scene)
        return;
    for (ThumbnailView *v : qAsConst(views)) {
        if (v->boardScene() == scene) {
            v->setScene(scene);
            return;
        }
    }
    const QString day = isLogin ? m_myDate : m_localDate;
    if (!day.isEmpty()) {
        const QDate date = QDate::fromString(day, QStringLiteral(" yyyy-MM-dd"));
        if (scene->createTime().date() != date)
            return;
    }
    QWidget *contents = isLogin ? ui->scrollAreaMyBoard : ui->scrollAreaLocalBoard;
    auto *view = new ThumbnailView(contents);
    view->setFixedSize(280, 190);
    view->setScene(scene);
    views.append(view);
    auto *layout = static_cast<QBoxLayout *>(contents->layout());
    if (isLogin)
        layout->insertWidget(layout->count() - 1, view, 0, Qt::AlignLeft);
    else
        layout->insertWidget(0, view, 0, Qt::AlignLeft);
    connect(view, &ThumbnailView::viewClicked, this, &BoardListWidget::onViewClicked);
    if (isLogin)
        connect(view, &ThumbnailView::viewCloseButtonClicked, this, &BoardListWidget::onMyViewCloseButtonClicked);
    else
        connect(view, &ThumbnailView::viewCloseButtonClicked, this, &BoardListWidget::onLocalViewCloseButtonClicked);
    contents->adjustSize();
    contents->update();
}

void BoardListWidget::addScenes(QList<BoardScene *> scenes, QList<ThumbnailView *> &views, bool isLogin)
{
    for (BoardScene *s : scenes)
        addScene(views, s, isLogin);
}

void BoardListWidget::deleteView(QList<ThumbnailView *> &views, QWidget *contents, ThumbnailView *view)
{
    views.removeOne(view);
    contents->layout()->removeWidget(view);
    if (m_selectedView == view)
        m_selectedView = nullptr;
    // Its close button may be the one whose click led here.
    view->hide();
    view->deleteLater();
}

void BoardListWidget::takeOutViews(QList<ThumbnailView *> &views, QWidget *contents)
{
    const QList<ThumbnailView *> all = views;
    for (ThumbnailView *v : all)
        deleteView(views, contents, v);
}

void BoardListWidget::removeScene(BoardScene *scene)
{
    const bool mine = ui->stackedWidget->currentWidget() == ui->pageMyBoard;
    QList<ThumbnailView *> &views = mine ? m_myViews : m_localViews;
    for (ThumbnailView *v : qAsConst(views)) {
        if (v->boardScene() == scene) {
            deleteView(views, mine ? ui->scrollAreaMyBoard : ui->scrollAreaLocalBoard, v);
            return;
        }
    }
}

void BoardListWidget::removeAllScenes(bool removeMy, bool removeLocal)
{
    if (removeLocal)
        takeOutViews(m_localViews, ui->scrollAreaLocalBoard);
    if (removeMy) {
        takeOutViews(m_myViews, ui->scrollAreaMyBoard);
        const QList<BoardScene *> old = m_myScenes;
        m_myScenes.clear();
        m_myIds.clear();
        for (MyBoardInfo &info : m_myBoardInfos)
            info.scene = nullptr;
        for (BoardScene *s : old)
            releaseScene(s);
    }
}

void BoardListWidget::setSelectedScene(QList<ThumbnailView *> views, BoardScene *scene, QScrollArea *area,
                                       QPointer<ThumbnailView> &selected)
{
    for (ThumbnailView *v : views) {
        if (scene && v->boardScene() == scene) {
            v->setSelected(true);
            area->ensureWidgetVisible(v, 0, 0);
            selected = v;
        } else {
            v->setSelected(false);
        }
    }
}

void BoardListWidget::setSelectedScene(BoardScene *scene)
{
    QWidget *page = ui->stackedWidget->currentWidget();
    if (page == ui->pageMyBoard)
        setSelectedScene(m_myViews, scene, ui->scrollArea, m_selectedView);
    else if (page == ui->pageLocalBoard)
        setSelectedScene(m_localViews, scene, ui->scrollArea_2, m_selectedView);
}

void BoardListWidget::setSelectedView(QList<ThumbnailView *> views, ThumbnailView *view)
{
    for (ThumbnailView *v : views)
        v->setSelected(view && v == view);
}

bool BoardListWidget::containsScene(QList<ThumbnailView *> views, BoardScene *scene)
{
    for (ThumbnailView *v : views) {
        if (v->boardScene() == scene)
            return true;
    }
    return false;
}

void BoardListWidget::onViewClicked(ThumbnailView *view)
{
    if (!view || view->isSelected())
        return;
    setSelectedView(ui->stackedWidget->currentWidget() == ui->pageMyBoard ? m_myViews : m_localViews, view);
    m_selectedView = view;
    if (BoardScene *s = view->boardScene())
        emit sceneSelected(s);
}

void BoardListWidget::onLocalViewCloseButtonClicked(ThumbnailView *view)
{
    if (view && view->boardScene())
        emit sceneRemoved(view->boardScene());
}

void BoardListWidget::onMyViewCloseButtonClicked(ThumbnailView *view)
{
    if (!view || !view->boardScene())
        return;
    // The page is deleted by the id the service gave it when it was downloaded: the records of
    // a newer day answer may no longer hold it. A page without a usable id (one the answer could
    // not give exactly, or a new page the cloud has not listed yet) cannot be deleted: a guessed
    // id would delete another page.
    const auto known = m_myIds.constFind(view->boardScene());
    if (known == m_myIds.constEnd() || known.value() <= 0) {
        Logger::s_add(known == m_myIds.constEnd()
                          ? QStringLiteral("delete cloud page refused: the cloud has not listed it yet")
                          : QStringLiteral("delete cloud page refused: the service gave it no usable id"));
        MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Delete Board"), tr("Remove board failed"), Qt::AlignCenter,
            tr("The cloud has not given this page's number, so it cannot be deleted here."),
            Qt::AlignHCenter | Qt::AlignTop, tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
        return;
    }
    m_asking = true;
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Delete Board"), tr("Delete Board"), Qt::AlignCenter,
        tr("Are you sure you want to delete this page?"), Qt::AlignHCenter | Qt::AlignTop, tr("OK"), tr("Cancel"),
        MessageBoxCustom::PrimaryCancel);
    m_asking = false;
    // The box is modal: the thumbnail may have gone meanwhile.
    if (answer != MessageBoxCustom::ResultOk || !m_myViews.contains(view))
        return;
    BoardScene *scene = view->boardScene();
    const qint64 id = m_myIds.value(scene);
    const int i = m_myScenes.indexOf(scene);
    if (m_myScenes.size() > 1) {
        const int n = i >= 1 ? i - 1 : i + 1;
        if (n >= 0 && n < m_myScenes.size())
            emit sceneSelected(m_myScenes.at(n));
    }
    const int v = m_myViews.indexOf(view);
    if (m_myViews.size() > 1) {
        const int n = v >= 1 ? v - 1 : v + 1;
        setSelectedView(m_myViews, m_myViews.at(n));
        m_selectedView = m_myViews.at(n);
    }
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
    deleteView(m_myViews, ui->scrollAreaMyBoard, view);
    // The page goes once the view no longer shows it.
    releaseScene(scene);
}

void BoardListWidget::retranslateUI()
{
    retranslateForm();
    m_myCalendar->retranslateUI();
    m_localCalendar->retranslateUI();
}

void BoardListWidget::addToMyBoardList(BoardScene *scene)
{
    if (!scene)
        return;
    scene->setActiveView(m_view);
    const int before = m_myViews.size();
    addScene(m_myViews, scene, true);
    m_myScenes.append(scene);
    if (m_myViews.size() > before) {
        auto *layout = static_cast<QBoxLayout *>(ui->scrollAreaMyBoard->layout());
        ThumbnailView *view = m_myViews.last();
        layout->removeWidget(view);
        layout->insertWidget(0, view, 0, Qt::AlignLeft);
    }
}

void BoardListWidget::addNewBoardCurDate()
{
    // Back to today's board on the Local side; the Mine day and its query stay as they are.
    const QDate today = QDate::currentDate();
    const QString text = dayText(today);
    if (m_localDate == text)
        return;
    const bool otherDayOpen = !m_localDate.isEmpty();
    m_localDate = text;
    m_localCalendar->setSelectedDate(today);
    if (ui->stackedWidget->currentWidget() == ui->pageLocalBoard)
        ui->toolButtonCalendar->setText(text);
    if (otherDayOpen)
        emit updateLocalBoardList(0, today.toString(QStringLiteral("yyyyMMdd")));
}

int BoardListWidget::getMaxMyCloudID()
{
    int most = 0;
    for (BoardScene *s : qAsConst(m_myScenes))
        most = qMax(most, s->id());
    // A page file may hold the largest id there is: the next one stays at it.
    return most < std::numeric_limits<int>::max() ? most + 1 : most;
}

void BoardListWidget::onClickedLoginBtn()
{
    emit loginBtn();
}

void BoardListWidget::onLoginBoardSuccessed()
{
    ui->stackedWidget->setCurrentWidget(ui->pageMyBoard);
    sendDayQuery(QString());
}

void BoardListWidget::onClickedLocalBoardBtn()
{
    m_myCalendar->close();
    auto *slide = new QPropertyAnimation(ui->labelBtn, "pos", this);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::OutCirc);
    slide->setStartValue(ui->toolButtonMy->pos());
    slide->setEndValue(ui->toolButtonLocal->pos());
    m_switching = true;
    connect(slide, &QPropertyAnimation::finished, this, [this] { finishTabSwitch(false); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void BoardListWidget::onClickedMyBoardBtn()
{
    m_localCalendar->close();
    auto *slide = new QPropertyAnimation(ui->labelBtn, "pos", this);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::OutCirc);
    slide->setStartValue(ui->toolButtonLocal->pos());
    slide->setEndValue(ui->toolButtonMy->pos());
    m_switching = true;
    connect(slide, &QPropertyAnimation::finished, this, [this] { finishTabSwitch(true); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void BoardListWidget::finishTabSwitch(bool mine)
{
    m_switching = false;
    if (!mine) {
        ui->stackedWidget->setCurrentWidget(ui->pageLocalBoard);
        scrollSelectedIntoView();
        ui->toolButtonMy->setEnabled(true);
        ui->toolButtonLocal->setEnabled(false);
        ui->toolButtonCalendar->show();
        ui->toolButtonCalendar->setText(m_localDate.isEmpty() ? dayText(QDate::currentDate()) : m_localDate);
        setSelectedView(m_myViews, nullptr);
        setSelectedView(m_localViews, m_selectedView);
        return;
    }
    if (loggedIn()) {
        ui->stackedWidget->setCurrentWidget(ui->pageMyBoard);
        ui->toolButtonCalendar->show();
        scrollSelectedIntoView();
    } else {
        ui->stackedWidget->setCurrentWidget(ui->pageLogin);
        ui->toolButtonCalendar->hide();
    }
    ui->toolButtonMy->setEnabled(false);
    ui->toolButtonLocal->setEnabled(true);
    ui->toolButtonCalendar->setText(m_myDate.isEmpty() ? tr("Select date") : m_myDate);
    setSelectedView(m_localViews, nullptr);
    setSelectedView(m_myViews, m_selectedView);
}

void BoardListWidget::scrollSelectedIntoView()
{
    if (ui->stackedWidget->currentWidget() == ui->pageMyBoard) {
        for (ThumbnailView *v : qAsConst(m_myViews)) {
            if (v->isSelected()) {
                ui->scrollArea->ensureWidgetVisible(v, 50, 50);
                break;
            }
        }
    } else if (ui->stackedWidget->currentWidget() == ui->pageLocalBoard) {
        for (ThumbnailView *v : qAsConst(m_localViews)) {
            if (v->isSelected())
                ui->scrollArea_2->ensureWidgetVisible(v, 50, 50);
        }
    }
}

void BoardListWidget::onClickedCalendarBtn()
{
    if (onMinePage()) {
        if (!loggedIn())
            return;
        placeCalendar(m_myCalendar);
        m_myCalendar->showCalendar(true);
        const QDate date = m_myCalendar->selectedDate();
        m_myCalendar->setCurrentPage(date.year(), date.month());
        onGetMyBlackBoardByCalendar(date);
    } else {
        placeCalendar(m_localCalendar);
        m_localCalendar->showCalendar(false);
        const QDate date = m_localCalendar->selectedDate();
        m_localCalendar->setCurrentPage(date.year(), date.month());
        m_localCalendar->updateLocalBoardDates();
    }
}

void BoardListWidget::placeCalendar(BoardListCalendar *calendar)
{
    // Above the list, right-aligned with it, kept on the screen's free area.
    const QRect free = ScreenGeometry::primaryScreenAvailableGeometry();
    QPoint at(x() + width() - calendar->width(), y() - calendar->height() - 10);
    at.setX(qBound(free.left(), at.x(), free.right() + 1 - calendar->width()));
    at.setY(qBound(free.top(), at.y(), free.bottom() + 1 - calendar->height()));
    calendar->move(at);
}

void BoardListWidget::onGetMyBlackBoardByCalendar(QDate date)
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

void BoardListWidget::onSetCheckDate(QDate date)
{
    if (!date.isValid())
        return;
    ui->toolButtonCalendar->setText(dayText(date));
    if (onMinePage()) {
        m_myDate = dayText(date);
        sendDayQuery(date.toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        m_localDate = dayText(date);
        emit updateLocalBoardList(0, date.toString(QStringLiteral("yyyyMMdd")));
    }
}

void BoardListWidget::sendDayQuery(const QString &day)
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

void BoardListWidget::takeDayAnswer(int query, int code, const QVariant &data)
{
    if (query != m_dayQuery) {
        Logger::s_add(QStringLiteral("board list: answer to an older day query dropped"));
        return;
    }
    // The Mine thumbnails stay while the delete question is open.
    if (m_asking) {
        QTimer::singleShot(100, this, [this, query, code, data] { takeDayAnswer(query, code, data); });
        return;
    }
    onRequestFinishedByDate(code, QString(), data);
}

void BoardListWidget::onRequestFinishedByCalendar(int code, QString, QVariant data)
{
    if (code != 0)
        return;
    m_myBoardDates.clear();
    for (const QJsonValue &v : data.toJsonArray())
        m_myBoardDates.append(v.toString());
    emit getBoardDateListSuccess(m_myBoardDates);
}

void BoardListWidget::onRequestFinishedByDate(int code, QString, QVariant data)
{
    if (code != 0)
        return;
    m_myBoardInfos = CloudDayAnswer::read(data);
    if (m_myBoardInfos.isEmpty()) {
        takeOutViews(m_myViews, ui->scrollAreaMyBoard);
        return;
    }
    downloadBoardList();
}

void BoardListWidget::downloadBoardList()
{
    auto *thread = new DownloadBoardPageThread(this);
    thread->setProperty("query", m_dayQuery);
    connect(thread, &QThread::finished, this, &BoardListWidget::onDownloadBoardInfoResult);
    thread->setBoardInfoList(m_myBoardInfos);
    thread->start(QThread::InheritPriority);
}

BoardScene *BoardListWidget::sceneFromRecord(const MyBoardInfo &info, PageAllowance *day)
{
    if (info.localXmlPath.isEmpty())
        return nullptr;
    SceneState state;
    if (!readSceneStateFile(info.localXmlPath, &state, day))
        return nullptr;
    auto *scene = new BoardScene;
    scene->applySceneState(&state);
    scene->setActiveView(m_view);
    scene->setCreateTime(QDateTime::fromString(info.time, QString::fromLatin1(kTimeFormat)));
    // A copy of a cloud page (perhaps of another device) is saved, once edited, under a
    // fresh local id: it never writes over the files of a local page.
    QPointer<BoardView> view = m_view;
    scene->setLocalIdForSave(
        [view](BoardScene *s) { return view ? view->freshPageId(s->createTime().date()) : s->id(); });
    return scene;
}

void BoardListWidget::onDownloadBoardInfoResult()
{
    if (auto *thread = qobject_cast<DownloadBoardPageThread *>(sender()))
        takeDownload(thread);
}

void BoardListWidget::takeDownload(DownloadBoardPageThread *thread)
{
    if (thread->property("query").toInt() != m_dayQuery) {
        Logger::s_add(QStringLiteral("board list: download of an older day query dropped"));
        thread->deleteLater();
        return;
    }
    if (m_asking) {
        QTimer::singleShot(100, thread, [this, thread] { takeDownload(thread); });
        return;
    }
    thread->deleteLater();
    takeOutViews(m_myViews, ui->scrollAreaMyBoard);
    thread->getBoardInfoList(m_myBoardInfos);
    QList<BoardScene *> fresh;
    m_myIds.clear();
    // The day's pages together are bounded as each page is.
    PageAllowance day = PageAllowance::cloudDay();
    for (MyBoardInfo &info : m_myBoardInfos) {
        // A page deleted while its day was asked for again does not come back.
        info.scene = m_deletedIds.contains(info.id) ? nullptr : sceneFromRecord(info, &day);
        if (info.scene) {
            fresh.append(info.scene);
            m_myIds.insert(info.scene, info.id);
        }
    }
    QStringList partial;
    for (BoardScene *s : qAsConst(fresh)) {
        addScene(m_myViews, s, true);
        if (s->readInPart())
            partial.append(s->fileNameNoSuffix());
    }
    if (!partial.isEmpty())
        QTimer::singleShot(0, this, [partial] { ReadInPartBox::tell(partial); });
    const QList<BoardScene *> old = m_myScenes;
    m_myScenes = fresh;
    for (BoardScene *s : old)
        releaseScene(s);
    deleteRetiredScenes();
    if (!fresh.isEmpty()) {
        setSelectedScene(fresh.first());
        emit sceneSelected(fresh.first());
    }
    update();
}

void BoardListWidget::releaseScene(BoardScene *scene)
{
    if (!scene)
        return;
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

void BoardListWidget::deleteRetiredScenes()
{
    const QList<BoardScene *> retired = m_retired;
    for (BoardScene *s : retired) {
        if (!(m_view && m_view->scene() == s) && !m_myScenes.contains(s)) {
            m_retired.removeOne(s);
            delete s;
        }
    }
}

bool BoardListWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->buttons() & Qt::LeftButton) {
            m_isDragging = true;
            m_lastPos = e->pos();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        update();
        ui->scrollAreaLocalBoard->update();
        break;
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_isDragging) {
            QScrollArea *area = nullptr;
            if (ui->stackedWidget->currentWidget() == ui->pageMyBoard)
                area = ui->scrollArea;
            else if (ui->stackedWidget->currentWidget() == ui->pageLocalBoard)
                area = ui->scrollArea_2;
            if (area) {
                QScrollBar *bar = area->horizontalScrollBar();
                bar->setValue(bar->value() + m_lastPos.x() - e->pos().x());
            }
            m_lastPos = e->pos();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

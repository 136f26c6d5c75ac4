#include "BoardListWidget.h"

#include "BoardListCalendar.h"
#include "BoardListForm.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "Logger.h"
#include "LoginUser.h"
#include "MessageBoxCustom.h"
#include "MyBoardCloud.h"
#include "ScreenGeometry.h"
#include "ThumbnailView.h"
#include "WindowLook.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {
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

    m_cloud = new MyBoardCloud(view, this);
    connect(m_cloud, &MyBoardCloud::datesAnswered, this, &BoardListWidget::getBoardDateListSuccess);
    connect(m_cloud, &MyBoardCloud::dayEmptied, this, [this] { takeOutViews(m_myViews, ui->scrollAreaMyBoard); });
    connect(m_cloud, &MyBoardCloud::dayOpened, this, &BoardListWidget::showDay);
    connect(m_cloud, &MyBoardCloud::firstPageOfDay, this, &BoardListWidget::showFirstPageOfDay);
    connect(m_cloud, &MyBoardCloud::pageJoined, this, [this](BoardScene *s) { addScene(m_myViews, s, true); });
    connect(m_cloud, &MyBoardCloud::pageReplaced, this, &BoardListWidget::showPageInstead);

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
    delete m_myCalendar;
    delete m_localCalendar;
    takeOutViews(m_myViews, ui->scrollAreaMyBoard);
    takeOutViews(m_localViews, ui->scrollAreaLocalBoard);
    // Its pages go, a download under way stops.
    delete m_cloud;
    m_cloud = nullptr;
    delete ui;
}

QList<BoardScene *> BoardListWidget::myScenes() const
{
    return m_cloud->myScenes();
}

QList<MyBoardInfo> BoardListWidget::myBoardInfos() const
{
    return m_cloud->myBoardInfos();
}

QList<QString> BoardListWidget::myBoardDates() const
{
    return m_cloud->myBoardDates();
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
    m_cloud->deleteRetiredScenes();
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
    addScenes(m_cloud->myScenes(), m_myViews, true);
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
        m_cloud->releaseAll();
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
    const qint64 known = m_cloud->idOf(view->boardScene());
    if (known <= 0) {
        Logger::s_add(known < 0 ? QStringLiteral("delete cloud page refused: the cloud has not listed it yet")
                                : QStringLiteral("delete cloud page refused: the service gave it no usable id"));
        MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Delete Board"), tr("Remove board failed"), Qt::AlignCenter,
            tr("The cloud has not given this page's number, so it cannot be deleted here."),
            Qt::AlignHCenter | Qt::AlignTop, tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
        return;
    }
    m_cloud->setHeld(true);
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Delete Board"), tr("Delete Board"), Qt::AlignCenter,
        tr("Are you sure you want to delete this page?"), Qt::AlignHCenter | Qt::AlignTop, tr("OK"), tr("Cancel"),
        MessageBoxCustom::PrimaryCancel);
    m_cloud->setHeld(false);
    // The box is modal: the thumbnail may have gone meanwhile.
    if (answer != MessageBoxCustom::ResultOk || !m_myViews.contains(view))
        return;
    BoardScene *scene = view->boardScene();
    const QList<BoardScene *> scenes = m_cloud->myScenes();
    const int i = scenes.indexOf(scene);
    if (scenes.size() > 1) {
        const int n = i >= 1 ? i - 1 : i + 1;
        if (n >= 0 && n < scenes.size())
            emit sceneSelected(scenes.at(n));
    }
    const int v = m_myViews.indexOf(view);
    if (m_myViews.size() > 1) {
        const int n = v >= 1 ? v - 1 : v + 1;
        setSelectedView(m_myViews, m_myViews.at(n));
        m_selectedView = m_myViews.at(n);
    }
    deleteView(m_myViews, ui->scrollAreaMyBoard, view);
    m_cloud->deletePage(scene);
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
    m_cloud->addPage(scene);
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
    return m_cloud->getMaxMyCloudID();
}

void BoardListWidget::onClickedLoginBtn()
{
    emit loginBtn();
}

void BoardListWidget::onLoginBoardSuccessed()
{
    ui->stackedWidget->setCurrentWidget(ui->pageMyBoard);
    m_cloud->askDay(QString());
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
    m_cloud->askMonth(date);
}

void BoardListWidget::onSetCheckDate(QDate date)
{
    if (!date.isValid())
        return;
    ui->toolButtonCalendar->setText(dayText(date));
    if (onMinePage()) {
        m_myDate = dayText(date);
        m_cloud->askDay(date.toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        m_localDate = dayText(date);
        emit updateLocalBoardList(0, date.toString(QStringLiteral("yyyyMMdd")));
    }
}

void BoardListWidget::showDay(const QList<BoardScene *> &scenes)
{
    takeOutViews(m_myViews, ui->scrollAreaMyBoard);
    for (BoardScene *s : scenes)
        addScene(m_myViews, s, true);
    update();
}

void BoardListWidget::showFirstPageOfDay(BoardScene *scene)
{
    setSelectedScene(scene);
    emit sceneSelected(scene);
    update();
}

void BoardListWidget::showPageInstead(BoardScene *copy, BoardScene *page)
{
    for (ThumbnailView *v : qAsConst(m_myViews)) {
        if (v->boardScene() == copy)
            v->setScene(page);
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

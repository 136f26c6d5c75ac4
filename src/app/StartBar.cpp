#include "StartBar.h"

#include "AudioEndpoint.h"
#include "BarsOnTop.h"
#include "BaseScene.h"
#include "Deployment.h"
#include "DlbClickButton.h"
#include "ExpandBar.h"
#include "Globals.h"
#include "Logger.h"
#include "MenuWidget.h"
#include "MessageBoxCustom.h"
#include "RegistrarLauncher.h"
#include "ScreenGeometry.h"
#include "ScreenRecordWidget.h"
#include "SettingsDialog.h"
#include "ThreeSecCountdown.h"
#include "TouchButton.h"
#include "TrainingBar.h"
#include "WebEngineView.h"
#include "WindowLook.h"
#include "WindowStacking.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMouseEvent>
#include <QRegion>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
const int kTopIntervalMs = 1500;
const QString kTrainingIcon = QStringLiteral(":/resources/images/main_toolbar/btn_training.png");
const QString kTrainingIconActive = QStringLiteral(":/resources/images/main_toolbar/btn_training_h.png");

// Sets a flag for the life of a scope.
class FlagHolder
{
public:
    explicit FlagHolder(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagHolder() { m_flag = false; }

private:
    bool &m_flag;
};
} // namespace

StartBar::StartBar(QWidget *parent)
    : QWidget(parent)
{
    qRegisterMetaType<QHostInfo>("QHostInfo");
    buildForm();
    WindowLook::setTranslucent(this);
    // Kept on top of every window, a full-screen one too: a window manager would keep a
    // full-screen window above the windows it keeps on top, so it does not manage this one
    // (nor the expand bar beside it, a tool tip window).
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint);

    // The program's application object tells of language changes (not a bare one in tests).
    if (qApp->metaObject()->indexOfSignal("languageChanged()") >= 0)
        connect(qApp, SIGNAL(languageChanged()), this, SLOT(retranslateUI()));
    connect(toolButtonDesktopStart, &DlbClickButton::rButtonClicked, this, &StartBar::onDesktopStartRButton);
    connect(toolButtonDesktopStart, &DlbClickButton::lButtonClicked, this, &StartBar::onDesktopStartLButton);

    const QRect a = Globals::primaryScreenAvailableGeometry();
    homePos = QPoint(a.left() + a.width() / 2 - width() / 2, a.bottom() - height());

    expandBar = new ExpandBar(nullptr);
    BarsOnTop::add(this);
    BarsOnTop::add(expandBar);
    connect(this, &StartBar::showExpandBar, expandBar, &ExpandBar::onShowExpandBar);
    connect(expandBar->toolButtonCloudDisk, &TouchButton::clicked, this, &StartBar::onShowCloudDisk);
    connect(expandBar->toolButtonMark, &TouchButton::clicked, this, &StartBar::showMark);
    connect(expandBar->toolButtonTraining, &TouchButton::clicked, this, &StartBar::onShowTraining);
    connect(expandBar->toolButtonCamera, &TouchButton::clicked, this, &StartBar::openCamera);
    connect(expandBar->toolButtonCamera, &TouchButton::clicked, this, [this] { onDesktopStartLButton(); });

    connect(toolButtonDesktopStart, &DlbClickButton::dlbClicked, this, [this] {
        trainingBar->barVisible = false;
        trainingBar->closeBar();
        expandBar->isExpanded = false;
        expandBar->close();
    });
    connect(expandBar->toolButtonRecorder, &TouchButton::clicked, this, &StartBar::onScreenRecorder);

    webEngineView = new WebEngineView(nullptr);
    connect(webEngineView, &WebEngineView::sig_loginUserInformation, this, &StartBar::onLoginUserInformation);

    trainingBar = new TrainingBar(nullptr);
    connect(trainingBar, &TrainingBar::closeView, this, &StartBar::setTrainingIconNormal);
    connect(this, &StartBar::showMark, this, [this] {
        trainingBar->closeBar();
        setTrainingIconNormal();
    });

    screenRecordWidget = new ScreenRecordWidget(nullptr);
    connect(screenRecordWidget, &ScreenRecordWidget::closeWidget, this, [this] {
        expandBar->toolButtonRecorder->show();
        if (!isHidden())
            onDesktopStartLButton();
        emit boardciewSecBarRecordBtnShow();
    });

    connect(this, &StartBar::startRecord, this, &StartBar::onScreenRecorder);
    connect(webEngineView, &WebEngineView::sig_loginSuccessedByRecord, this, &StartBar::onStartRecorder);
    connect(this, &StartBar::boardLogin, this, [this] {
        webEngineView->setLoginSource(2);
        webEngineView->showCloudDisk();
    });
    connect(webEngineView, &WebEngineView::sig_loginSuccessedByBoard, this, &StartBar::loginBoardSuccessed);

    toolButtonMark->hide();
    topTimer = new QTimer(this);
    connect(topTimer, &QTimer::timeout, this, &StartBar::onTimerTop);
    topTimer->setInterval(kTopIntervalMs);
    topTimer->start();

    road.captureSourcePresent = [] { return Globals::hasScreenCaptureRecorder(); };
    road.runRegistrar = [] { RegistrarLauncher().run(); };
    road.hostLookup = [this](const QString &host, const std::function<void(const QHostInfo &)> &answer) {
        QHostInfo::lookupHost(host, this, answer);
    };
    road.microphonePresent = [] {
        const std::unique_ptr<AudioEndpoint> microphone = AudioEndpoint::create(1);
        const bool present = microphone && microphone->open();
        if (microphone)
            microphone->close();
        return present;
    };
    road.prepareRecording = [this] { screenRecordWidget->prepareRecorder(); };
    road.countdown = [] {
        auto *countdown = new ThreeSecCountdown(nullptr);
        return countdown->exec();
    };
    road.cancelRecording = [this] { screenRecordWidget->cancelRecorder(); };
    road.startRecording = [this] { screenRecordWidget->showAndStartRecorder(); };
    road.openLogin = [this](int source) {
        webEngineView->setLoginSource(source);
        webEngineView->showCloudDisk();
    };
}

StartBar::~StartBar()
{
    delete expandBar;
    delete webEngineView;
    delete trainingBar;
    delete screenRecordWidget;
}

void StartBar::buildForm()
{
    setObjectName(QStringLiteral("StartBar"));
    resize(180, 108);
    setWindowTitle(QString());

    toolButtonDesktopStart = new DlbClickButton(this);
    toolButtonDesktopStart->setObjectName(QStringLiteral("toolButtonDesktopStart"));
    toolButtonDesktopStart->setGeometry(40, 0, 101, 101);
    toolButtonDesktopStart->setIcon(QIcon(QStringLiteral(":/resources/images/main_toolbar/btn_start.png")));
    toolButtonDesktopStart->setIconSize(QSize(96, 96));
    // Only the start disc is the window: the rest would cover the expand bar, which tucks under
    // it, and take its clicks (without a compositing manager the shape follows the painting).
    setMask(QRegion(toolButtonDesktopStart->geometry().adjusted(4, 4, -4, -4), QRegion::Ellipse));

    toolButtonMark = new TouchButton(this);
    toolButtonMark->setObjectName(QStringLiteral("toolButtonMark"));
    toolButtonMark->setGeometry(120, 0, 51, 51);
    toolButtonMark->setIcon(QIcon(QStringLiteral(":/resources/images/main_toolbar/btn_mark.png")));
    toolButtonMark->setIconSize(QSize(50, 50));

    toolButtonCamera = new TouchButton(this);
    toolButtonCamera->setObjectName(QStringLiteral("toolButtonCamera"));
    toolButtonCamera->setGeometry(10, 0, 51, 51);
    QIcon camera;
    camera.addFile(QStringLiteral(":/resources/images/main_toolbar/btn_camera.png"), QSize(), QIcon::Normal,
                   QIcon::Off);
    camera.addFile(QStringLiteral(":/resources/images/main_toolbar/btn_camera_h.png"), QSize(), QIcon::Active,
                   QIcon::On);
    toolButtonCamera->setIcon(camera);
    toolButtonCamera->setIconSize(QSize(50, 50));
}

QPoint StartBar::trainingBarPos(int direction, int ex, int ew, int sx, int sy, int tw, int th)
{
    if (direction == ExpandBar::Show_right)
        return QPoint(ex + 15 + (sx - ex + ew) / 2 - tw / 2, sy - th);
    return QPoint(ex + (sx - ex + ew) / 2 - tw / 10 - tw / 2, sy - th);
}

void StartBar::show()
{
    toolButtonCamera->hide();
    QWidget::show();
    move(homePos);

    const QRect a = Globals::primaryScreenAvailableGeometry();
    const QPoint p = pos();
    ExpandBar::Type_show_direction direction;
    if (p.x() + width() + expandBar->width() - 50 < a.width()) {
        expandBar->move(p.x() + width() - 50, p.y() + 10);
        direction = ExpandBar::Show_right;
    } else {
        expandBar->move(p.x() + expandBar->leftOffset, p.y() + 10);
        direction = ExpandBar::Show_left;
    }
    expandBar->resetX();
    expandBar->resetShowDirection(direction);
    emit toolButtonDesktopStart->lButtonClicked();
}

void StartBar::retranslateUI()
{
    setWindowTitle(QString());
    webEngineView->retranslateUI();
    expandBar->retranslateUI();
    trainingBar->retranslateUI();
}

void StartBar::setTrainingIconNormal()
{
    expandBar->toolButtonTraining->setIcon(QIcon(kTrainingIcon));
}

void StartBar::onDesktopStartLButton()
{
    if (isMoved)
        return;
    emit showExpandBar();
    // The expand bar tucks under the start button: once it is up, the start bar goes above it.
    QTimer::singleShot(50, this, &StartBar::onTimerTop);
    trainingBar->barVisible = false;
    trainingBar->hide();
    setTrainingIconNormal();
}

void StartBar::onDesktopStartRButton()
{
    auto *menu = new MenuWidget(this);
    menu->setFixedSize(291, 310);
    const QIcon folder(QStringLiteral(":/resources/images/menu/open_file.png"));
    menu->addItem(folder, tr("Open annotation"), this, SLOT(onOpenMarkDir()), QKeySequence());
    menu->addItem(folder, tr("Open video"), this, SLOT(onOpenVideoFile()), QKeySequence());
    menu->addItem(QIcon(QStringLiteral(":/resources/images/menu/settings.png")), tr("Settings"), this,
                  SLOT(onSettings()), QKeySequence());
    menu->addItem(QIcon(QStringLiteral(":/resources/images/menu/quit.png")), tr("Quit"), this, SLOT(onQuitApp()),
                  QKeySequence());
    const QPoint p = mapToGlobal(toolButtonDesktopStart->pos());
    // Without room above the start button (the bar at the top edge) it opens below or beside.
    menu->setAnchor(QRect(p, toolButtonDesktopStart->size()));
    menu->show();
    menu->move(p.x() - 90, p.y() - menu->height());
}

void StartBar::onQuitApp()
{
    emit quitApp();
}

void StartBar::onOpenMarkDir()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(BaseScene::getMarkDirByDate(QDate::currentDate()).absolutePath()));
}

void StartBar::onOpenVideoFile()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(BaseScene::getVideoDirByDate(QDate::currentDate()).absolutePath()));
}

void StartBar::onSettings()
{
    auto *dialog = new SettingsDialog(nullptr);
    connect(dialog, &SettingsDialog::clickedSureBtn, this, &StartBar::onDesktopStartLButton);
    dialog->show();
}

void StartBar::onShowCloudDisk()
{
    if (webEngineView->isVisible()) {
        webEngineView->close();
        return;
    }
    webEngineView->setLoginSource(1);
    webEngineView->showCloudDisk();
}

void StartBar::placeTrainingBar()
{
    const int direction = expandBar->showDirection;
    if (direction != ExpandBar::Show_left && direction != ExpandBar::Show_right)
        return;
    const QPoint wanted = trainingBarPos(direction, expandBar->x(), expandBar->width(), x(), y(), trainingBar->width(),
                                         trainingBar->height());
    // Above the bars, unless that reaches off the screen (the start bar at the top edge):
    // then below them.
    QRect bars = geometry();
    if (expandBar->isVisible())
        bars |= expandBar->geometry();
    trainingBar->move(ScreenGeometry::placeOnScreen(trainingBar->size(), wanted, bars));
}

void StartBar::onShowTraining()
{
    if (trainingBar->barVisible) {
        trainingBar->barVisible = false;
        trainingBar->closeBar();
        setTrainingIconNormal();
        return;
    }
    expandBar->toolButtonTraining->setIcon(QIcon(kTrainingIconActive));
    trainingBar->updateToolButtons();
    placeTrainingBar();
    trainingBar->showBar();
}

void StartBar::onTimerTop()
{
    // Raised without taking the focus; the start bar last, so it ends above the other two.
    if (!expandBar->isHidden())
        expandBar->raise();
    if (!screenRecordWidget->isHidden())
        screenRecordWidget->raise();
    raise();
    WindowStacking::sendNow();
}

void StartBar::onLoginUserInformation(bool b, QString nickName, QPixmap headPixmap)
{
    if (b) {
        expandBar->toolButtonCloudDisk->setText(nickName.mid(0, 6));
        expandBar->toolButtonCloudDisk->setIcon(QIcon(headPixmap));
    } else {
        expandBar->toolButtonCloudDisk->setText(tr("Login"));
        expandBar->toolButtonCloudDisk->setIcon(QIcon(QStringLiteral(":/resources/images/main_toolbar/login.png")));
    }
}

void StartBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        isDragging = true;
        lastGlobalPos = e->globalPos();
        isMoved = false;
    }
}

void StartBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        isDragging = false;
}

void StartBar::mouseMoveEvent(QMouseEvent *e)
{
    if (!isDragging)
        return;
    const QRect s = Globals::primaryScreenGeometry();
    const QPoint n = pos() + (e->globalPos() - lastGlobalPos);
    if (s.contains(QRect(n, size()))) {
        isMoved = true;
        move(n);
        if (n.x() + width() + expandBar->width() - 50 < s.width()) {
            expandBar->move(n.x() + width() - 50, n.y() + 10);
            expandBar->resetX();
            expandBar->resetShowDirection(ExpandBar::Show_right);
        } else {
            const int ex = expandBar->isHidden() ? n.x() + expandBar->leftOffset : n.x() - expandBar->width() + 50;
            expandBar->move(ex, n.y() + 10);
            expandBar->resetX();
            expandBar->resetShowDirection(ExpandBar::Show_left);
        }
        placeTrainingBar();
    }
    homePos = pos();
    lastGlobalPos = e->globalPos();
}

void StartBar::closeEvent(QCloseEvent *e)
{
    emit quitApp();
    QWidget::closeEvent(e);
}

void StartBar::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    if (windowState() == Qt::WindowMinimized) {
        m_wasMinimized = true;
        // After the minimize has run its course (a minimize may show the window last).
        QTimer::singleShot(0, this, [this] {
            if (windowState() == Qt::WindowMinimized)
                setWindowState(Qt::WindowNoState);
        });
    } else if (windowState() == Qt::WindowNoState && m_wasMinimized) {
        // Only the restore after a minimize: the window system also reports plain states at
        // other moments.
        m_wasMinimized = false;
        emit toolButtonDesktopStart->dlbClicked();
    }
}

bool StartBar::takeRoad(const char *what)
{
    if (m_roadBusy) {
        Logger::s_add(QStringLiteral("Recording request ignored: %1 runs").arg(QLatin1String(what)));
        return false;
    }
    if (!screenRecordWidget->isHidden()) {
        Logger::s_add(QStringLiteral("Recording request ignored: a recording runs"));
        return false;
    }
    return true;
}

void StartBar::onScreenRecorder()
{
    if (!takeRoad("an earlier request"))
        return;
    FlagHolder busy(m_roadBusy);

    if (!road.captureSourcePresent()) {
        road.runRegistrar();
        if (!road.captureSourcePresent()) {
            Logger::s_add(QStringLiteral("Screen capture source missing: recording not started"));
            return;
        }
    }

    // Network check, bounded: an answer reaches only the check that asked for it.
    const int check = ++m_lookupCheck;
    bool answered = false;
    bool online = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may end the wait up to 5 % early.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &StartBar::evenloopFinished, &loop, &QEventLoop::quit);
    const QMetaObject::Connection answer =
        connect(this, &StartBar::lookupHost, &loop, [this, &answered, &online](const QHostInfo &info) {
            answered = true;
            online = info.error() == QHostInfo::NoError;
            emit evenloopFinished();
        });
    m_lookupWaiting = true;
    timer.start(road.lookupTimeoutMs);
    const QString host = QUrl(Deployment::webServiceBaseUrl()).host();
    if (host.isEmpty()) {
        answered = true;
    } else {
        road.hostLookup(host, [this, check](const QHostInfo &info) {
            if (m_lookupWaiting && check == m_lookupCheck)
                emit lookupHost(info);
        });
    }
    if (!answered)
        loop.exec();
    m_lookupWaiting = false;
    disconnect(answer);

    if (!answered || !online) {
        Logger::s_add(QStringLiteral("无网络连接"));
        startRecorderRoad();
        return;
    }
    timer.stop();
    if (!Globals::getUserLoginWXId().isEmpty()) {
        startRecorderRoad();
        return;
    }
    const int result = MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Information"), tr("You have not logged in yet"), Qt::AlignLeft | Qt::AlignVCenter,
        tr("The video recorded after login does not need to be copied and automatically synchronized to \nyour cloud "
           "disk account, you can enjoy online viewing and one-click sharing."),
        Qt::AlignLeft | Qt::AlignTop, tr("Start Record"), tr("Log in"), MessageBoxCustom::PrimaryCancel);
    if (result == MessageBoxCustom::ResultOk)
        startRecorderRoad();
    else if (result == MessageBoxCustom::ResultCancel)
        road.openLogin(3);
}

void StartBar::onStartRecorder()
{
    if (!takeRoad("an earlier request"))
        return;
    FlagHolder busy(m_roadBusy);
    startRecorderRoad();
}

void StartBar::startRecorderRoad()
{
    if (!road.microphonePresent()) {
        const int result = MessageBoxCustom::showSubjectMessage(
            nullptr, tr("Information"), tr("Microphone is not connected"), Qt::AlignCenter,
            tr("Cannot record teaching audio when recording continues"), Qt::AlignHCenter | Qt::AlignTop,
            tr("Continue"), QString(), MessageBoxCustom::PrimaryOk);
        if (result == MessageBoxCustom::ResultClosed)
            return;
    }
    // The sources start with the countdown, the take's clock at its end.
    if (road.prepareRecording)
        road.prepareRecording();
    if (!road.countdown()) {
        if (road.cancelRecording)
            road.cancelRecording();
        return;
    }
    expandBar->toolButtonRecorder->hide();
    if (!isHidden())
        onDesktopStartLButton();
    road.startRecording();
    emit boardviewSecBarRecordBtnHide();
}

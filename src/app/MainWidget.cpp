#include "MainWidget.h"

#include "AboutDialog.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "CameraPlayerView.h"
#include "CurrentPopup.h"
#include "DlbClickButton.h"
#include "DownloadUpdaterThread.h"
#include "ExpandBar.h"
#include "Globals.h"
#include "HeldWorkAtQuit.h"
#include "MarkView.h"
#include "MarkViewToolBar.h"
#include "MultiPenWidget.h"
#include "ScreenRecordWidget.h"
#include "SettingsDialog.h"
#include "StartBar.h"
#include "TouchButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

MainWidget::MainWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    const QRect screen = Globals::primaryScreenGeometry();
    resize(screen.size());
    move(screen.topLeft());

    cameraStack = new QStackedWidget(nullptr);
    cameraStack->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cameraStack->resize(screen.size());
    markOverlay = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    markOverlay->resize(screen.size());
    cameraStack->installEventFilter(this);
    markOverlay->installEventFilter(this);
    isCameraOpen = false;

    startBar = new StartBar(nullptr);
    markView = new MarkView(markOverlay);
    boardView = new BoardView(this);
    multiPenWidget = new MultiPenWidget(this);
    cameraView = new CameraPlayerView(this);
    connectStartBar();
    markView->setGeometry(0, 0, markOverlay->width(), markOverlay->height());
    connect(markView, &MarkView::closeButtonClicked, this, &MainWidget::onMarkViewCloseButton);

    cameraStack->addWidget(cameraView);
    connect(startBar->toolButtonCamera, &TouchButton::clicked, this, &MainWidget::openCamera);
    connect(startBar, &StartBar::openCamera, this, &MainWidget::openCamera);
    connect(cameraView, &CameraPlayerView::close, this, &MainWidget::openCamera);
    connect(
        cameraView, &CameraPlayerView::close, cameraView, [this] { emit startBar->showExpandBar(); },
        Qt::DirectConnection);

    addWidget(boardView);
    connect(boardView, &BoardView::switchToDesk, this, &MainWidget::switchToDesk);
    connect(boardView, &BoardView::switchToMultiPen, this, &MainWidget::switchToMultiPen);
    connect(boardView, &BoardView::startRecord, startBar, &StartBar::startRecord);
    connect(boardView, &BoardView::boardLogin, startBar, &StartBar::boardLogin);
    setUpBoardDialogs();

    addWidget(multiPenWidget);
    connect(multiPenWidget, &MultiPenWidget::closeButtonClicked, this, &MainWidget::onMultiPenViewCloseButton);

    setCurrentWidget(boardView);
    boardView->show();
    m_heldAtQuit = new HeldWorkAtQuit(boardView->contentWriter(), this);
    // A restart after an updater download quits as the menu does.
    DownloadUpdaterThread::setQuitSequence([this] { onQuitApp(); });
}

MainWidget::~MainWidget()
{
    DownloadUpdaterThread::setQuitSequence(nullptr);
    delete cameraStack;
    delete markOverlay;
}

void MainWidget::connectStartBar()
{
    connect(startBar->toolButtonDesktopStart, &DlbClickButton::dlbClicked, this, &MainWidget::switchToBoard);
    connect(startBar->toolButtonMark, &TouchButton::clicked, this, &MainWidget::markScreen);
    connect(startBar, &StartBar::quitApp, this, &MainWidget::onQuitApp);
    connect(startBar, &StartBar::showMark, this, &MainWidget::markScreen);
    connect(startBar, &StartBar::boardciewSecBarRecordBtnShow, this, &MainWidget::onBoardciewSecBarRecordBtnShow);
    connect(startBar, &StartBar::boardviewSecBarRecordBtnHide, this, &MainWidget::onBoardciewSecBarRecordBtnHide);
    connect(startBar, &StartBar::loginBoardSuccessed, boardView, &BoardView::loginBoardSuccessed);
}

void MainWidget::setUpBoardDialogs()
{
    boardView->settingsDialogFactory = []() -> QWidget * {
        auto *dialog = new SettingsDialog(nullptr);
        dialog->show();
        return dialog;
    };
    setUpAboutDialog();
}

void MainWidget::setUpAboutDialog()
{
    boardView->aboutDialogFactory = []() -> QWidget * {
        auto *dialog = new AboutDialog(nullptr);
        dialog->show();
        dialog->checkUpdateState();
        return dialog;
    };
}

QWidget *MainWidget::boardPage() const
{
    return boardView;
}

void MainWidget::switchToDesk()
{
    startBar->show();
    hide();
}

void MainWidget::appAlreadyRunning()
{
    emit startBar->toolButtonDesktopStart->dlbClicked();
}

void MainWidget::onMultiPenViewCloseButton()
{
    setCurrentWidget(boardView);
}

void MainWidget::switchToBoard()
{
    startBar->hide();
    show();
    setCurrentWidget(boardView);
    raise();
    activateWindow();
    // The board's bars are windows of their own: they stay above the raised main window.
    boardView->raiseBars();
}

void MainWidget::switchToMultiPen(BoardScene *s)
{
    startBar->hide();
    show();
    multiPenWidget->setMultiPenScenes(s);
    setCurrentWidget(multiPenWidget);
}

void MainWidget::markScreen()
{
    // The expand bar closes 380 ms after its click: the grab comes after it.
    QTimer::singleShot(400, this, [this] {
        // One annotation at a time: a second request while one is open changes nothing.
        if (markOverlay->isVisible())
            return;
        startBar->hide();
        const QRect screen = Globals::primaryScreenGeometry();
        QPixmap shot;
        if (QScreen *primary = QGuiApplication::primaryScreen())
            shot = primary->grabWindow(0, screen.x(), screen.y(), screen.width(), screen.height());
        if (shot.isNull()) {
            // No grab (no screen): the teacher annotates a blank page rather than nothing.
            shot = QPixmap(screen.size());
            shot.fill(Qt::white);
        }
        markView->addNewScene(shot);
        markOverlay->setGeometry(screen);
        markView->setGeometry(0, 0, markOverlay->width(), markOverlay->height());
        markOverlay->show();
        markOverlay->raise();
        markView->show();
    });
}

void MainWidget::openCamera()
{
    if (isCameraOpen) {
        cameraView->stop();
        cameraStack->close();
        isCameraOpen = false;
        startBar->expandBar->toolButtonCamera->setIcon(
            QIcon(QStringLiteral(":/resources/images/main_toolbar/camera_n.png")));
        return;
    }
    cameraView->play();
    const QRect screen = Globals::primaryScreenGeometry();
    cameraStack->setGeometry(screen);
    cameraStack->setCurrentWidget(cameraView);
    cameraStack->show();
    cameraStack->raise();
    startBar->expandBar->toolButtonCamera->setIcon(
        QIcon(QStringLiteral(":/resources/images/main_toolbar/camera_h.png")));
    isCameraOpen = true;
}

void MainWidget::onMarkViewCloseButton()
{
    startBar->show();
    startBar->expandBar->show();
    startBar->expandBar->isExpanded = true;
    markView->hide();
    markOverlay->close();
    closeCurrentPopup();
}

void MainWidget::onQuitApp()
{
    quit(true);
}

void MainWidget::quitUnattended()
{
    // A signal while the teacher is asked: the box closes, and the quit goes on without him.
    if (m_quitting && m_heldAtQuit->running()) {
        m_heldAtQuit->askNoMore();
        return;
    }
    quit(false);
}

void MainWidget::quit(bool ask)
{
    // Closing the start bar below asks for the quit again.
    if (m_quitting)
        return;
    m_quitting = true;
    // Saving the page also saves again what earlier saves could not write (pages, lists and
    // marks held unsaved): the last try for them, before the teacher is told what is still held.
    boardView->saveCurrentBoardScene(false);
    // The multi-pen page is not among the board's pages: it is saved on its own.
    multiPenWidget->saveBoardPages();
    m_heldAtQuit->start(ask, [this](bool goOn) {
        if (!goOn) {
            m_quitting = false;
            return;
        }
        // A recording running now is finished into its file first.
        startBar->screenRecordWidget->finishBeforeQuit();
        QTimer::singleShot(500, this, [this] {
            startBar->close();
            close();
            QCoreApplication::quit();
        });
    });
}

void MainWidget::closeEvent(QCloseEvent *event)
{
    if (!event->spontaneous() || m_quitting) {
        QStackedWidget::closeEvent(event);
        return;
    }
    event->ignore();
    // After the refused close: a window closes nothing while its close runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (currentWidget() == multiPenWidget)
                multiPenWidget->onCloseButton();
            // As the start button's double click: the page is saved, the desk comes back.
            boardView->onStartDlbClicked();
        },
        Qt::QueuedConnection);
}

bool MainWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !event->spontaneous() || m_quitting ||
        (watched != markOverlay && watched != cameraStack))
        return QStackedWidget::eventFilter(watched, event);
    event->ignore();
    QMetaObject::invokeMethod(
        this,
        [this, annotation = watched == markOverlay] {
            if (annotation && markOverlay->isVisible())
                onMarkViewCloseButton();
            else if (!annotation && isCameraOpen)
                emit cameraView->close(); // as the camera's quit button
        },
        Qt::QueuedConnection);
    return true;
}

void MainWidget::onBoardciewSecBarRecordBtnShow()
{
    boardView->secBarRecordBtnShow();
}

void MainWidget::onBoardciewSecBarRecordBtnHide()
{
    boardView->secBarRecordBtnHide();
}

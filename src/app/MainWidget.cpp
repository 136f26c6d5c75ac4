#include "MainWidget.h"

#include "AboutDialog.h"
#include "BoardScene.h"
#include "BoardView.h"
#include "CameraPlayerView.h"
#include "CurrentPopup.h"
#include "Globals.h"
#include "SettingsDialog.h"

#include <QApplication>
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
    isCameraOpen = false;

    boardView = new BoardView(this);
    cameraView = new CameraPlayerView(this);
    cameraStack->addWidget(cameraView);
    connect(cameraView, &CameraPlayerView::close, this, &MainWidget::openCamera);

    addWidget(boardView);
    connect(boardView, &BoardView::switchToDesk, this, &MainWidget::switchToDesk);
    connect(boardView, &BoardView::switchToMultiPen, this, &MainWidget::switchToMultiPen);
    setUpBoardDialogs();

    setCurrentWidget(boardView);
    boardView->show();
}

MainWidget::~MainWidget()
{
    delete cameraStack;
    delete markOverlay;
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
    hide();
}

void MainWidget::appAlreadyRunning()
{
    switchToBoard();
}

void MainWidget::onMultiPenViewCloseButton()
{
    setCurrentWidget(boardView);
}

void MainWidget::switchToBoard()
{
    show();
    setCurrentWidget(boardView);
    raise();
    activateWindow();
    // The board's bars are windows of their own: they stay above the raised main window.
    boardView->raiseBars();
}

void MainWidget::switchToMultiPen(BoardScene *s)
{
    // Without the multi-pen page the ten-point page is not shown: the whiteboard stays.
    Q_UNUSED(s)
    show();
    setCurrentWidget(boardView);
}

void MainWidget::markScreen()
{
    // Screen annotation arrives with the annotation view.
}

void MainWidget::openCamera()
{
    if (isCameraOpen) {
        cameraView->stop();
        cameraStack->close();
        isCameraOpen = false;
        return;
    }
    cameraView->play();
    const QRect screen = Globals::primaryScreenGeometry();
    cameraStack->setGeometry(screen);
    cameraStack->setCurrentWidget(cameraView);
    cameraStack->show();
    cameraStack->raise();
    isCameraOpen = true;
}

void MainWidget::onMarkViewCloseButton()
{
    markOverlay->close();
    closeCurrentPopup();
}

void MainWidget::onQuitApp()
{
    boardView->saveCurrentBoardScene(false);
    QTimer::singleShot(500, this, [this] {
        close();
        QCoreApplication::quit();
    });
}

void MainWidget::onBoardciewSecBarRecordBtnShow()
{
    boardView->secBarRecordBtnShow();
}

void MainWidget::onBoardciewSecBarRecordBtnHide()
{
    boardView->secBarRecordBtnHide();
}

#pragma once

#include <QStackedWidget>

class BoardScene;
class BoardView;
class HeldWorkAtQuit;
class CameraPlayerView;
class MarkView;
class MultiPenWidget;
class StartBar;

// The screen-sized main window and the switch between the program's modes: the desk (only the
// start bar shown), the whiteboard, the multi-pen page, the document camera and screen
// annotation.
class MainWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    MultiPenWidget *multiPenWidget = nullptr;
    BoardView *boardView = nullptr;
    MarkView *markView = nullptr;
    CameraPlayerView *cameraView = nullptr;
    StartBar *startBar = nullptr;
    bool isCameraOpen = false;
    QStackedWidget *cameraStack = nullptr;
    QWidget *markOverlay = nullptr;

    QWidget *boardPage() const;

public slots:
    void switchToDesk();
    void appAlreadyRunning();
    void onMultiPenViewCloseButton();
    void switchToBoard();
    void switchToMultiPen(BoardScene *s);
    void markScreen();
    void openCamera();
    void onMarkViewCloseButton();
    // The quit the teacher asks for (the desk menu, an update's restart): work that cannot be
    // saved is told in a box that lets him go back.
    void onQuitApp();
    // The quit nobody can be asked about (a signal): work that cannot be saved is kept aside.
    void quitUnattended();
    void onBoardciewSecBarRecordBtnShow();
    void onBoardciewSecBarRecordBtnHide();

protected:
    // The window manager's close (Alt+F4) leaves the whiteboard for the desk: only the quit
    // ends the program, and the start bar must stay on the screen.
    void closeEvent(QCloseEvent *event) override;
    // The same close on the annotation overlay and the camera window ends them as their own
    // close buttons do.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectStartBar();
    // The whiteboard menu's dialogs, made here: the board view cannot know the shell's windows.
    void setUpBoardDialogs();
    void setUpAboutDialog();

    void quit(bool ask);

    bool m_quitting = false;
    HeldWorkAtQuit *m_heldAtQuit = nullptr;
};

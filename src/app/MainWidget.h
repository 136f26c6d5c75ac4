#pragma once

#include <QStackedWidget>

class BoardScene;
class BoardView;
class CameraPlayerView;

// The screen-sized main window and the switch between the program's modes: the desk, the
// whiteboard, the multi-pen page, the document camera and screen annotation. The start bar,
// the multi-pen page, the camera view and the annotation view join it with their own parts;
// until then their slots leave the whiteboard as it is.
class MainWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);
    ~MainWidget() override;

    BoardView *boardView = nullptr;
    CameraPlayerView *cameraView = nullptr;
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
    void onQuitApp();
    void onBoardciewSecBarRecordBtnShow();
    void onBoardciewSecBarRecordBtnHide();

private:
    // The whiteboard menu's dialogs, made here: the board view cannot know the shell's windows.
    void setUpBoardDialogs();
    void setUpAboutDialog();
};

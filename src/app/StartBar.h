#pragma once

#include <QHostInfo>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>

class DlbClickButton;
class ExpandBar;
class QTimer;
class ScreenRecordWidget;
class TouchButton;
class TrainingBar;
class WebEngineView;

// The program's presence on the desktop while the whiteboard is not shown: a small frameless
// window with one large start button at the bottom centre of the screen, movable by dragging.
// A click opens or closes the expand bar, a double click switches to the whiteboard, a right
// click (or a long finger press) opens the desk menu. It owns the expand bar, the cloud-disk
// window, the training tool bar and the recording bar, and runs the road to a recording.
class StartBar : public QWidget
{
    Q_OBJECT
public:
    explicit StartBar(QWidget *parent = nullptr);
    ~StartBar() override;

    DlbClickButton *toolButtonDesktopStart = nullptr;
    TouchButton *toolButtonMark = nullptr;
    TouchButton *toolButtonCamera = nullptr;

    bool isDragging = false;
    QPoint lastGlobalPos;
    QPoint homePos;
    bool isMoved = false;

    ExpandBar *expandBar = nullptr;
    WebEngineView *webEngineView = nullptr;
    TrainingBar *trainingBar = nullptr;
    ScreenRecordWidget *screenRecordWidget = nullptr;
    QTimer *topTimer = nullptr;

    // What the road to a recording asks of the machine; the defaults are the real ones and
    // tests replace them.
    struct RecordRoad
    {
        // The screen-capture source is registered.
        std::function<bool()> captureSourcePresent;
        // Runs the registrar with administrator rights and waits for it (then a 500 ms pause).
        std::function<void()> runRegistrar;
        // Starts the look-up of a host name; answer() may be called at any later time, or never.
        std::function<void(const QString &host, const std::function<void(const QHostInfo &)> &answer)> hostLookup;
        // A microphone is attached.
        std::function<bool()> microphonePresent;
        // Starts the recording's sources ahead of the take (the countdown gives them time).
        std::function<void()> prepareRecording;
        // The 3-2-1 countdown; returns when it has closed: false when it was closed before
        // its end.
        std::function<bool()> countdown;
        // Ends the sources of a recording that does not follow.
        std::function<void()> cancelRecording;
        // Shows the recording bar and starts the recording.
        std::function<void()> startRecording;
        // The cloud-disk window's login, with its login source.
        std::function<void(int source)> openLogin;
        // The bound of the host look-up.
        int lookupTimeoutMs = 5000;
    };
    RecordRoad road;

    // Where the training tool bar would go for the start bar at sx, sy (the expand bar at ex
    // with width ew, the training bar tw x th), by direction: above the bars. Placed, it is kept
    // on the screen (below the bars when there is no room above).
    static QPoint trainingBarPos(int direction, int ex, int ew, int sx, int sy, int tw, int th);

signals:
    void quitApp();
    void showExpandBar();
    void showMark();
    void openCamera();
    void startRecord();
    void boardciewSecBarRecordBtnShow();
    void boardviewSecBarRecordBtnHide();
    void boardLogin();
    void evenloopFinished();
    void lookupHost(QHostInfo hostInfo);
    void loginBoardSuccessed();

public slots:
    void show();
    void retranslateUI();
    void onDesktopStartLButton();
    void onDesktopStartRButton();
    void onQuitApp();
    void onOpenMarkDir();
    void onOpenVideoFile();
    void onSettings();
    void onShowCloudDisk();
    void onShowTraining();
    void onTimerTop();
    void onScreenRecorder();
    void onStartRecorder();
    void onLoginUserInformation(bool b, QString nickName, QPixmap headPixmap);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildForm();
    void setTrainingIconNormal();
    void placeTrainingBar();
    // The microphone check, the countdown and the start; the caller holds the road.
    void startRecorderRoad();
    // One recording request at a time: the waits of the road run the event loop.
    bool takeRoad(const char *what);

    bool m_roadBusy = false;
    // Numbers the host checks: an answer is taken only by the check that asked for it.
    int m_lookupCheck = 0;
    bool m_lookupWaiting = false;
    // The window was minimized: the next plain state is its restore.
    bool m_wasMinimized = false;
};

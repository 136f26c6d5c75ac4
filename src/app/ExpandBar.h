#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QTimer;
class TouchButton;

// The row of feature buttons that slides out beside the start bar: cloud disk and login,
// document camera, training, screen recorder and screen annotation. It shows only the buttons
// that apply to this machine and sizes itself to them; the start bar places and connects it.
class ExpandBar : public QWidget
{
    Q_OBJECT
public:
    enum Type_show_direction { Show_left = 0, Show_right = 1 };

    explicit ExpandBar(QWidget *parent = nullptr);

    TouchButton *toolButtonCloudDisk = nullptr;
    TouchButton *toolButtonCamera = nullptr;
    TouchButton *toolButtonTraining = nullptr;
    TouchButton *toolButtonRecorder = nullptr;
    TouchButton *toolButtonMark = nullptr;

    Type_show_direction showDirection = Show_right;
    QTimer *slideTimer = nullptr;
    int fullWidth = 0;
    int openWidth = 0;
    int closeWidth = 0;
    int anchorX = 0;
    // Before the first opening: the value of five buttons.
    int leftOffset = 126;
    bool isExpanded = false;

    // Whether a real camera is attached; tests replace it (default: Globals::hasRealCamera).
    std::function<bool()> realCameraPresent;

    // Shows the buttons that apply now and sizes the bar to them.
    void updateButtons();
    // The button count's left offset (90 for 2 ... 126 for 5); -1 for any other count.
    static int leftOffsetFor(int buttons);

public slots:
    void show();
    void retranslateUI();
    void resetX();
    void resetShowDirection(ExpandBar::Type_show_direction ty);
    void onShowExpandBar();
    void onTimeout();

protected:
    // The style sheet's dark rounded face (a translucent window paints no background itself).
    void paintEvent(QPaintEvent *event) override;

private:
    TouchButton *makeButton(const QString &name, const QString &icon, int maxWidth);

    QHBoxLayout *horizontalLayout = nullptr;
};

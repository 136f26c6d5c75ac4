#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The "Saving" pop-up with a turning circle of dots while the engine finishes a recording.
// Closed by stop() (the engine's finished signal) or after 5 s; closing deletes it.
class EndRecordLoading : public QWidget
{
    Q_OBJECT
public:
    explicit EndRecordLoading(QWidget *parent = nullptr);
    ~EndRecordLoading() override;

    // Starts the animation and the safety timer and shows the overlay.
    void start();

    int angle() const { return mAngle; }
    bool isAnimating() const { return mAnimationTimerId != -1; }

    // The dot circle for a widget size: radius r, dot unit c (the first dot is 3c wide).
    static void dotGeometry(int width, int height, int *r, int *c);

public slots:
    void stop();
    void retranslateUI();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onSafetyTimeout();

    QLabel *labelTip = nullptr;
    int mAngle = 0;
    int mAnimationTimerId = -1;
    QTimer *mSafetyTimer = nullptr;
};

#pragma once

#include <QColor>
#include <QDialog>
#include <QPixmap>

class QTimer;

// Busy veil: a frameless, 30 % opaque dialog over its parent in whose centre twelve
// capsules turn with a fading tail. Its own stop timer ends it at the latest. On an X server
// without a compositing manager it paints the same veil over a picture of its parent.
class KrProgressIndicator : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit KrProgressIndicator(QWidget *parent = nullptr);
    ~KrProgressIndicator() override;

    int animationDelay() const { return delay; }
    bool isAnimated() const { return timerId != -1; }
    bool isDisplayedWhenStopped() const { return displayedWhenStopped; }
    bool isCanNotStop() const { return canNotStop; }
    const QColor &color() const { return m_color; }
    int stopTime() const;

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

public slots:
    // With block true, returns only when the indicator has stopped.
    void startAnimation(bool block);
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);
    void setStopTime(int ms);
    void setCanNotStop(bool state);

protected:
    void timerEvent(QTimerEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void onStopTimerTimeout();

    int angle = 0;
    int timerId = -1;
    int delay = 40;
    bool displayedWhenStopped = false;
    bool canNotStop = false;
    QColor m_color = QColor(255, 255, 255, 255);
    QTimer *stopTimer = nullptr;
    // Without a compositing manager the window's opacity does nothing: what lies below (the
    // owner, taken when the veil starts) is painted under the veil instead.
    QPixmap m_under;
};

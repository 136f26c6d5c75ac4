#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

class QTimer;

// A small round window showing a percentage as water with two moving waves; it can be
// dragged within the screen, and a click emits onclicked().
class CircleProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CircleProgressWidget(QWidget *parent = nullptr);

    int value() const { return mValue; }
    int minValue() const { return mMinValue; }
    int maxValue() const { return mMaxValue; }
    double offset() const { return mOffset; }
    bool isRunning() const;
    // The water's share of the ball (0..1): value / range, 0 for an empty range.
    double share() const;

signals:
    void onclicked();

public slots:
    void setMinValue(int value);
    void setMaxValue(int value);
    void setValue(int v);
    void setBorderWidth(int width);
    void setWaterHeight(int height);
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int mMinValue = 0;
    int mMaxValue = 100;
    int mValue = 66;
    double mBorderWidth = 0;
    double mWaterHeight = 0.05;
    double mOffset = 0.6;
    QColor mBgColor{47, 133, 218};
    QColor mBorderColor{47, 133, 218};
    QColor mWaterColor{153, 200, 255};
    QTimer *mTimer = nullptr;
    bool mDragging = false;
    QPoint mLastGlobalPos;
    QPoint mPressGlobalPos;
};

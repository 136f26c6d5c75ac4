#pragma once

#include <QSlider>

// A slider that jumps to the pressed position and follows a drag; values set from
// outside are ignored while the user drags.
class SliderVideoProgress : public QSlider
{
    Q_OBJECT
public:
    explicit SliderVideoProgress(QWidget *parent = nullptr);
    bool isDragging() const { return dragging; }

signals:
    void sig_seekFrame(int value);
    void sig_moving();

public slots:
    void setValue(int value);
    int value() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setFromPosition(int x);
    bool dragging = false;
};

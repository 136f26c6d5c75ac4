#pragma once

#include <QPoint>
#include <QScrollArea>

class QEvent;
class QPaintEvent;
class QWheelEvent;

// The scroll area of the training pages: scrolls its content vertically by dragging with
// the finger or the mouse; the wheel does not scroll.
class FileListBar : public QScrollArea
{
    Q_OBJECT
public:
    explicit FileListBar(QWidget *parent = nullptr);

signals:
    void sig_release();
    void sig_moving();

protected:
    bool event(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool mPressed = false;
    QPoint mLastPos;
};

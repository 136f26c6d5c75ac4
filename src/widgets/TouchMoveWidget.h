#pragma once

#include <QWidget>

// Frameless, always-on-top tool window that the user moves by dragging it with the left button.
class TouchMoveWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TouchMoveWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    struct
    {
        int x = 0;
        int y = 0;
    } lastGlobalPos;
    bool isDragging = false;
};

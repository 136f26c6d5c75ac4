#pragma once

#include <QElapsedTimer>
#include <QToolButton>

// A tool button that reports touch presses and releases as well as mouse ones.
// A finger tap that ends on the button also gives clicked() once, as a mouse click
// does; a checkable button tapped while checked stays checked.
class TouchButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TouchButton(QWidget *parent = nullptr);

signals:
    void touchPressed();
    void touchReleased();
    void pressed();
    void release();

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // True for mouse events that the system made from a touch this button already handled.
    bool isEchoOfTouch(const QMouseEvent *e) const;

    bool m_inTouch = false;
    QElapsedTimer m_sinceTouchEnd;
};

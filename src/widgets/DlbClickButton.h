#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QToolButton>

// A tool button that tells a single left click, a right click and a double click apart.
// It ignores every mouse event after reading it, so its parent receives them too (the
// start bar is dragged by its start button). A long finger press stands for the right
// click, which touch does not have.
class DlbClickButton : public QToolButton
{
    Q_OBJECT
public:
    explicit DlbClickButton(QWidget *parent = nullptr);

signals:
    void dlbClicked();
    void lButtonClicked();
    void rButtonClicked();

private slots:
    void onClickTimerTimeOut();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void leftPress();

    QTimer dlbClickTimer;
    QTimer clickTimer;
    bool isDlbClicked = false;
    // A left press arrived since the last release.
    bool m_pressSeen = false;

    // Long press of a finger (mouse events synthesised from a touch).
    bool m_touchHold = false;
    QPoint m_touchHoldStart;
    QElapsedTimer m_touchHoldTime;
};

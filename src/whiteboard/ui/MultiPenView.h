#pragma once

#include <QBrush>
#include <QGraphicsView>
#include <QPen>

class BoardScene;
class MultiPenToolBar;
class PenSettingsBar;
class QAbstractButton;

// The ten-point board: every finger draws its own stroke. Its bar's pen, hand and eraser
// buttons change the tool only while no touch runs on the board.
class MultiPenView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MultiPenView(QWidget *parent = nullptr);

    MultiPenToolBar *toolBar() const { return m_toolBar; }
    PenSettingsBar *penSettingsBar() const { return m_penSettingsBar; }
    QPen pen() const { return m_pen; }

public slots:
    void show();
    void setMultiPenScene(BoardScene *s);
    BoardScene *multiPenScene();
    void onPen();
    void onEraser();
    void onHand();
    void onPenSettings();
    void onPenSettingsChanged(QPen pen);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A touch on the board closes the pen settings bar as a press does.
    bool viewportEvent(QEvent *event) override;

private:
    void chooseTool(QAbstractButton *button, int tool);
    // A mouse press on a tool button while a touch runs: the click that follows changes nothing.
    void holdToolButton(QAbstractButton *button);

    MultiPenToolBar *m_toolBar = nullptr;
    PenSettingsBar *m_penSettingsBar = nullptr;
    QPen m_pen;
    QBrush m_brush;
};

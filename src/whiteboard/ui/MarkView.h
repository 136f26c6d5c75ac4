#pragma once

#include <QBrush>
#include <QGraphicsView>
#include <QPen>
#include <QPixmap>
#include <QPointer>

class BoardScene;
class MarkViewToolBar;
class PenSettingsBar;
class QGraphicsPixmapItem;
class QPropertyAnimation;
class QTimer;

// Screen annotation: a screenshot drawn on in its own page, with a bottom bar (close, pen
// settings, side board). The side board is a second view on a blank page that slides in from
// the right while this view shrinks to the left two thirds. Closing saves a screen mark.
class MarkView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MarkView(QWidget *parent = nullptr);
    ~MarkView() override;

    MarkViewToolBar *toolBar() const { return m_toolBar; }
    PenSettingsBar *penSettingsBar() const { return m_penSettingsBar; }
    QPen pen() const { return m_pen; }
    QGraphicsPixmapItem *screenshotItem() const { return m_screenshotItem; }
    QTimer *zoomTimer() const { return m_zoomTimer; }
    // The side board view while it exists, and its page.
    MarkView *boardView() const { return m_boardView; }
    BoardScene *boardScene() const { return m_boardScene; }
    bool boardOpen() const { return m_boardOpen; }

    // Length of the side board's slide in and out.
    static constexpr int slideMs = 800;

signals:
    void closeButtonClicked();

public slots:
    void setMarkScene(BoardScene *s);
    void addNewScene(QPixmap p);
    BoardScene *markScene();
    void onCloseButton();
    void onPenSettingsButton();
    void onPenSettingsChanged(QPen p);
    void onOpenBoardViewButton();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A touch closes the pen settings bar as a press does.
    bool viewportEvent(QEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void zoomTick();
    void openBoard();
    void closeBoard();
    // The screen in the coordinates of this view's parent (the overlay covers the screen).
    QRect screenRect() const;
    void stopAnimations();

    QPointer<MarkViewToolBar> m_toolBar;
    PenSettingsBar *m_penSettingsBar = nullptr;
    QPen m_pen;
    QBrush m_brush;
    QPointer<MarkView> m_boardView;
    bool m_boardOpen = false;
    QGraphicsPixmapItem *m_screenshotItem = nullptr;
    QTimer *m_zoomTimer = nullptr;
    int m_tickCount = 0;
    double m_scaleStep = 1.0;
    QPropertyAnimation *m_openViewAnimation = nullptr;
    QPropertyAnimation *m_openBoardAnimation = nullptr;
    QPropertyAnimation *m_closeViewAnimation = nullptr;
    QPropertyAnimation *m_closeBoardAnimation = nullptr;
    // The annotation page made by addNewScene until a close hands it to the mark save.
    QPointer<BoardScene> m_ownScene;
    // The side board's page, owned here; the side view only shows it.
    BoardScene *m_boardScene = nullptr;
    // A side board view: no bar of its own.
    bool m_isSideBoard = false;
};

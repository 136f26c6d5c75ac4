#include "MultiPenView.h"

#include "BoardScene.h"
#include "MultiPenToolBar.h"
#include "PenIcons.h"
#include "PenSettingsBar.h"

#include "ui_MultiPenToolBar.h"

#include <QMouseEvent>

MultiPenView::MultiPenView(QWidget *parent)
    : QGraphicsView(parent)
{
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);

    m_pen = QPen(QBrush(Qt::white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    m_penSettingsBar = new PenSettingsBar(this);
    m_penSettingsBar->setColorScheme(PenSettingsBar::MultiPenScheme);
    m_penSettingsBar->setMoreButtonsHidden(true);
    m_penSettingsBar->hide();

    m_toolBar = new MultiPenToolBar(this);
    m_toolBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(m_pen));

    const struct
    {
        TouchButton *button;
        void (MultiPenView::*slot)();
    } tools[] = {{m_toolBar->ui->toolButtonPen, &MultiPenView::onPen},
                 {m_toolBar->ui->toolButtonEraser, &MultiPenView::onEraser},
                 {m_toolBar->ui->toolButtonHand, &MultiPenView::onHand}};
    for (const auto &t : tools) {
        connect(t.button, &TouchButton::touchReleased, this, t.slot);
        connect(t.button, &QToolButton::clicked, this, t.slot);
        TouchButton *button = t.button;
        connect(button, &TouchButton::pressed, this, [this, button] { holdToolButton(button); });
    }
    connect(m_toolBar->ui->toolButtonPenSettings, &TouchButton::touchReleased, this, &MultiPenView::onPenSettings);
    connect(m_toolBar->ui->toolButtonPenSettings, &QToolButton::clicked, this, &MultiPenView::onPenSettings);
    connect(m_penSettingsBar, &PenSettingsBar::penSettingsChanged, this, &MultiPenView::onPenSettingsChanged);
}

void MultiPenView::show()
{
    QWidget::show();
    m_penSettingsBar->close();
    m_toolBar->show();
    const QRect r = rect();
    m_toolBar->move(r.left() + r.width() / 2 - m_toolBar->width() / 2, r.bottom() - m_toolBar->height());
}

BoardScene *MultiPenView::multiPenScene()
{
    return qobject_cast<BoardScene *>(scene());
}

void MultiPenView::setMultiPenScene(BoardScene *s)
{
    setScene(s);
    if (!s)
        return;
    s->setMultiPenView(this);
    s->setActiveView(this);
    s->setTool(BaseScene::PenTool);
    s->setInputMode(BoardScene::MultiTouchInput);
    s->setToolPen(m_pen);
    s->setToolBrush(m_brush);
    m_toolBar->ui->toolButtonPen->setCheckable(true);
    m_toolBar->ui->toolButtonPen->setChecked(true);
    m_toolBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(m_pen));
}

void MultiPenView::chooseTool(QAbstractButton *button, int tool)
{
    BoardScene *s = multiPenScene();
    if (!s)
        return;
    if (!s->sceneIsActive()) {
        button->setCheckable(true);
        button->setChecked(true);
        s->setTool(tool);
    } else if (!button->isChecked()) {
        // Not checkable, so that the tap neither switches it on nor changes the tool.
        button->setCheckable(false);
    }
}

void MultiPenView::holdToolButton(QAbstractButton *button)
{
    BoardScene *s = multiPenScene();
    if (s && s->sceneIsActive() && !button->isChecked())
        button->setCheckable(false);
}

void MultiPenView::onPen()
{
    chooseTool(m_toolBar->ui->toolButtonPen, BaseScene::PenTool);
}

void MultiPenView::onEraser()
{
    chooseTool(m_toolBar->ui->toolButtonEraser, BaseScene::EraserTool);
}

void MultiPenView::onHand()
{
    chooseTool(m_toolBar->ui->toolButtonHand, BaseScene::HandTool);
}

void MultiPenView::onPenSettings()
{
    m_penSettingsBar->setPen(QPen());
    if (BoardScene *s = multiPenScene())
        m_penSettingsBar->setPen(s->toolPen());
    m_penSettingsBar->show();
    const QPoint p = mapToGlobal(m_toolBar->geometry().topRight());
    m_penSettingsBar->move(p.x() - 100, p.y() - m_penSettingsBar->height());
    m_penSettingsBar->raise();
}

void MultiPenView::onPenSettingsChanged(QPen pen)
{
    m_toolBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(pen));
    if (BoardScene *s = multiPenScene())
        s->setToolPen(pen);
}

void MultiPenView::mousePressEvent(QMouseEvent *event)
{
    m_penSettingsBar->close();
    QGraphicsView::mousePressEvent(event);
}

void MultiPenView::hideEvent(QHideEvent *event)
{
    m_penSettingsBar->close();
    QGraphicsView::hideEvent(event);
}

bool MultiPenView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::TouchBegin)
        m_penSettingsBar->close();
    return QGraphicsView::viewportEvent(event);
}

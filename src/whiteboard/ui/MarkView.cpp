#include "MarkView.h"

#include "BoardScene.h"
#include "MarkViewToolBar.h"
#include "PenIcons.h"
#include "PenSettingsBar.h"
#include "ScreenGeometry.h"

#include "ui_MarkViewToolBar.h"

#include <QEasingCurve>
#include <QGraphicsPixmapItem>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
constexpr int kZoomTicks = 20;
constexpr double kShrinkStep = 0.97979798;
constexpr double kGrowStep = 1.02020202;
// The side board reaches this far beyond the right screen edge, for the overshoot of its slide.
constexpr int kBoardOvershoot = 100;
} // namespace

MarkView::MarkView(QWidget *parent)
    : QGraphicsView(parent)
{
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);

    m_toolBar = new MarkViewToolBar(parentWidget());
    m_toolBar->hide();
    connect(m_toolBar->ui->toolButtonClose, &QToolButton::clicked, this, &MarkView::onCloseButton);
    connect(m_toolBar->ui->toolButtonPenSettings, &QToolButton::clicked, this, &MarkView::onPenSettingsButton);
    connect(m_toolBar->ui->toolButtonBoard, &QToolButton::clicked, this, &MarkView::onOpenBoardViewButton);

    m_penSettingsBar = new PenSettingsBar(this);
    m_penSettingsBar->setColorScheme(PenSettingsBar::MarkScheme);
    m_penSettingsBar->hide();
    connect(m_penSettingsBar, &PenSettingsBar::penSettingsChanged, this, &MarkView::onPenSettingsChanged);

    m_pen = QPen(QBrush(Qt::red), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_toolBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(m_pen));

    m_zoomTimer = new QTimer(this);
    m_zoomTimer->setInterval(20);
    connect(m_zoomTimer, &QTimer::timeout, this, &MarkView::zoomTick);

    // Owned by the view, so that a side view leaves nothing behind when it goes.
    m_openViewAnimation = new QPropertyAnimation(this, "geometry", this);
    m_openBoardAnimation = new QPropertyAnimation(this);
    m_openBoardAnimation->setPropertyName("pos");
    m_closeViewAnimation = new QPropertyAnimation(this, "geometry", this);
    m_closeBoardAnimation = new QPropertyAnimation(this);
    m_closeBoardAnimation->setPropertyName("pos");
    connect(m_openBoardAnimation, &QPropertyAnimation::finished, this, [this] {
        resetTransform();
        scale(2.0 / 3.0, 2.0 / 3.0);
    });
    connect(m_closeBoardAnimation, &QPropertyAnimation::finished, this, [this] {
        if (m_boardView)
            m_boardView->hide();
        resetTransform();
    });
}

MarkView::~MarkView()
{
    stopAnimations();
    // The bar lives in the overlay beside the view.
    delete m_toolBar.data();
    if (m_boardView) {
        m_boardView->setScene(nullptr);
        delete m_boardView.data();
    }
    delete m_boardScene;
    if (m_ownScene && scene() == m_ownScene)
        setScene(nullptr);
    delete m_ownScene.data();
}

QRect MarkView::screenRect() const
{
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    // The overlay is a window placed on the screen: its children count from its corner.
    if (parentWidget())
        return QRect(QPoint(0, 0), screen.size());
    return screen;
}

BoardScene *MarkView::markScene()
{
    return qobject_cast<BoardScene *>(scene());
}

void MarkView::setMarkScene(BoardScene *s)
{
    setScene(s);
    if (s) {
        s->setMarkView(this);
        s->setActiveView(this);
        s->setInputMode(BoardScene::NormalInput);
        s->setTool(BaseScene::PenTool);
        s->setToolPen(m_pen);
        s->setToolBrush(m_brush);
    }
    resetTransform();
}

void MarkView::addNewScene(QPixmap p)
{
    // A page that was never closed (and so never saved) goes with its screenshot.
    if (m_ownScene) {
        if (scene() == m_ownScene)
            setScene(nullptr);
        delete m_ownScene.data();
    }
    auto *s = new BoardScene();
    s->setSceneRect(p.rect());
    s->setBackgroundColor(QColor(246, 246, 246, 1));
    m_screenshotItem = s->addPixmap(p);
    m_ownScene = s;
    setMarkScene(s);
}

void MarkView::onPenSettingsButton()
{
    if (!m_penSettingsBar->isHidden()) {
        m_penSettingsBar->hide();
        return;
    }
    m_penSettingsBar->setPen(m_pen);
    m_penSettingsBar->show();
    // The bar is a window of its own: its bottom-left corner on the button's top-left corner.
    const QPoint corner = m_toolBar->ui->toolButtonPenSettings->mapToGlobal(QPoint(0, 0));
    m_penSettingsBar->move(corner.x(), corner.y() - m_penSettingsBar->height());
    m_penSettingsBar->raise();
}

void MarkView::onPenSettingsChanged(QPen p)
{
    m_pen = p;
    if (BoardScene *s = markScene())
        s->setToolPen(m_pen);
    if (m_boardView && m_boardScene)
        m_boardScene->setToolPen(m_pen);
    m_toolBar->ui->toolButtonPenSettings->setIcon(PenIcons::penIcon(m_pen));
}

void MarkView::stopAnimations()
{
    for (QPropertyAnimation *a :
         {m_openViewAnimation, m_openBoardAnimation, m_closeViewAnimation, m_closeBoardAnimation})
        if (a)
            a->stop();
}

void MarkView::onOpenBoardViewButton()
{
    if (m_boardOpen)
        closeBoard();
    else
        openBoard();
}

void MarkView::openBoard()
{
    const QRect r = screenRect();
    const int twoThirds = r.width() * 2 / 3;
    m_toolBar->ui->toolButtonBoard->setChecked(true);
    // A close still running is overtaken from where it is.
    m_closeViewAnimation->stop();
    m_closeBoardAnimation->stop();
    resetTransform();

    if (!m_boardView) {
        m_boardView = new MarkView(parentWidget());
        m_boardView->setAttribute(Qt::WA_DeleteOnClose);
        m_boardView->m_isSideBoard = true;
        m_boardView->m_pen = m_pen;
        m_boardScene = new BoardScene();
        m_boardScene->setSceneRect(r.x(), r.y(), r.width() * 3, r.height() * 3);
        m_boardView->setMarkScene(m_boardScene);
        m_boardView->m_toolBar->ui->toolButtonClose->hide();
        m_boardView->m_toolBar->ui->toolButtonPenSettings->hide();
        m_boardView->m_toolBar->ui->toolButtonBoard->hide();
        m_openBoardAnimation->setTargetObject(m_boardView);
        m_closeBoardAnimation->setTargetObject(m_boardView);
    }

    m_openViewAnimation->setDuration(slideMs);
    m_openViewAnimation->setStartValue(geometry());
    m_openViewAnimation->setEndValue(QRect(r.x(), r.y(), twoThirds, r.height()));
    m_openViewAnimation->setEasingCurve(QEasingCurve::OutBack);
    m_openViewAnimation->start();

    m_boardView->resize(r.width() - twoThirds + kBoardOvershoot, r.height());
    m_boardView->raise();
    if (m_boardView->isHidden())
        m_boardView->move(r.x() + r.width(), r.y());
    m_boardView->show();
    m_openBoardAnimation->setDuration(slideMs);
    m_openBoardAnimation->setStartValue(m_boardView->pos());
    m_openBoardAnimation->setEndValue(QPoint(r.x() + twoThirds, r.y()));
    m_openBoardAnimation->setEasingCurve(QEasingCurve::OutBack);
    m_openBoardAnimation->start();

    m_tickCount = 0;
    m_zoomTimer->start();
    m_boardOpen = true;
}

void MarkView::closeBoard()
{
    const QRect r = screenRect();
    m_toolBar->ui->toolButtonBoard->setChecked(false);
    // An opening still running is overtaken from where it is.
    m_openViewAnimation->stop();
    m_openBoardAnimation->stop();
    m_tickCount = 0;
    m_zoomTimer->start();

    m_closeViewAnimation->setDuration(slideMs);
    m_closeViewAnimation->setStartValue(geometry());
    m_closeViewAnimation->setEndValue(r);
    m_closeViewAnimation->setEasingCurve(QEasingCurve::OutCirc);
    m_closeViewAnimation->start();

    if (m_boardView) {
        m_closeBoardAnimation->setDuration(slideMs);
        m_closeBoardAnimation->setStartValue(m_boardView->pos());
        m_closeBoardAnimation->setEndValue(QPoint(r.x() + r.width(), r.y()));
        m_closeBoardAnimation->setEasingCurve(QEasingCurve::OutCirc);
        m_closeBoardAnimation->start();
    }
    m_boardOpen = false;
}

void MarkView::zoomTick()
{
    ++m_tickCount;
    m_scaleStep = m_boardOpen ? kShrinkStep : kGrowStep;
    scale(m_scaleStep, m_scaleStep);
    if (m_tickCount >= kZoomTicks)
        m_zoomTimer->stop();
}

void MarkView::onCloseButton()
{
    const QRect r = screenRect();
    if (BoardScene *s = markScene()) {
        BoardScene *side = m_boardView && m_boardScene && m_boardScene->isModified() ? m_boardScene : nullptr;
        // The save renders both pages before it returns and then takes the annotation page away.
        s->saveScreenMark(side);
        if (s == m_ownScene)
            m_ownScene.clear();
        setScene(nullptr);
        m_screenshotItem = nullptr;
    }
    stopAnimations();
    if (m_boardView) {
        m_boardOpen = false;
        m_toolBar->ui->toolButtonBoard->setChecked(false);
        setGeometry(r);
        resetTransform();
        m_boardView->setScene(nullptr);
        m_boardView->close();
        m_boardView = nullptr;
    }
    delete m_boardScene;
    m_boardScene = nullptr;
    m_boardOpen = false;
    m_toolBar->ui->toolButtonBoard->setChecked(false);
    if (m_zoomTimer->isActive()) {
        m_zoomTimer->stop();
        setGeometry(r);
        resetTransform();
    }
    emit closeButtonClicked();
}

void MarkView::showEvent(QShowEvent *event)
{
    m_penSettingsBar->hide();
    if (!m_isSideBoard) {
        m_toolBar->show();
        m_toolBar->raise();
        const QRect r = geometry();
        m_toolBar->move(r.left() + r.width() / 2 - m_toolBar->width() / 2, r.bottom() - m_toolBar->height());
    }
    QGraphicsView::showEvent(event);
}

void MarkView::hideEvent(QHideEvent *event)
{
    m_penSettingsBar->close();
    m_toolBar->close();
    QGraphicsView::hideEvent(event);
}

void MarkView::mousePressEvent(QMouseEvent *event)
{
    m_penSettingsBar->close();
    QGraphicsView::mousePressEvent(event);
}

bool MarkView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::TouchBegin)
        m_penSettingsBar->close();
    return QGraphicsView::viewportEvent(event);
}

void MarkView::drawBackground(QPainter *painter, const QRectF &rect)
{
    // Beside the shrunken screenshot: a dark surround rather than white.
    painter->fillRect(rect, QColor(38, 44, 50));
    QGraphicsView::drawBackground(painter, rect);
}

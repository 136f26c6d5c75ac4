#include "MapView.h"

#include "BoardScene.h"
#include "ScreenGeometry.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QPainter>

MapView::MapView(QWidget *parent)
    : QGraphicsView(parent)
{
    hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("border: 2px solid gray"));
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    const int w = screen.width();
    const int h = screen.height();
    setGeometry(w - w / 5, 0, w / 5, h / 5);

    m_rectItem = new QGraphicsRectItem;
    m_zoomWidget = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_zoomLabel = new QLabel(m_zoomWidget);
    m_ownScene = new BoardScene(nullptr);
    m_ownScene->addItem(m_rectItem);

    m_zoomWidget->setFixedSize(200, 100);
    m_zoomWidget->setStyleSheet(QStringLiteral("background:rgba(70,81,92,1); border-radius:12px;"));
    m_zoomLabel->setFixedSize(200, 100);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setStyleSheet(QStringLiteral("font-size:50px; font-family:\u5fae\u8f6f\u96c5\u9ed1; color:#56AEFF;"));

    m_rectItem->setPen(QPen(QColor(86, 174, 255, 255), 2));
    m_rectItem->setZValue(1);
}

MapView::~MapView()
{
    if (m_rectItem && m_rectItem->scene())
        m_rectItem->scene()->removeItem(m_rectItem);
    delete m_rectItem;
    delete m_zoomLabel;
    delete m_zoomWidget;
    delete m_ownScene;
}

void MapView::setSourceScene(BoardScene *s, bool connect)
{
    m_sourceScene = s;
    if (connect && s && !m_connected.contains(s)) {
        m_connected.insert(s);
        QObject::connect(s, &BoardScene::sceneMoveAndScale, this, &MapView::updateView);
        QObject::connect(s, &BoardScene::sceneMoveAndScaleValue, this, &MapView::updateSceneOfRectItem);
        // A destroyed page may reuse its address for a new one, which must be connected again.
        QObject::connect(s, &QObject::destroyed, this, [this, s] { m_connected.remove(s); });
    }
    m_rectItem->setRect(0, 0, width() / 3.0, height() / 3.0);
    m_rectWidth = width() / 3.0;
    m_rectHeight = height() / 3.0;
    m_zoomWidget->hide();
}

void MapView::updateView(bool b)
{
    if (!b) {
        hide();
        m_zoomWidget->hide();
        if (m_pixmapItem) {
            if (m_pixmapItem->scene())
                m_pixmapItem->scene()->removeItem(m_pixmapItem);
            delete m_pixmapItem;
            m_pixmapItem = nullptr;
        }
        return;
    }
    show();
    if (!m_pixmapItem) {
        getSceneToImage();
        setPixmapToMapView();
    }
    m_zoomWidget->show();
}

void MapView::getSceneToImage()
{
    if (!m_sourceScene)
        return;
    const QRectF sceneRect = m_sourceScene->sceneRect();
    const QSize size = (sceneRect.size() / 3 / 5).toSize();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_sourceScene->render(&painter, QRectF(image.rect()), sceneRect, Qt::KeepAspectRatio);
    painter.end();
    m_pixmap = QPixmap::fromImage(image);
}

void MapView::setPixmapToMapView()
{
    m_ownScene->setSceneRect(0, 0, width(), height());
    m_pixmapItem = m_ownScene->addPixmap(m_pixmap);
    m_pixmapItem->setZValue(0);
    m_rectItem->setZValue(1);
    setScene(m_ownScene);
}

void MapView::updateSceneOfRectItem(double x, double y, double scale)
{
    QRectF r = m_rectItem->rect();
    if (scale == 1.0) {
        r.moveLeft(r.left() - x / 15);
        r.moveTop(r.top() - y / 15);
    } else {
        r.moveLeft(r.left() + (m_rectWidth - m_rectWidth / scale) * 0.5);
        r.moveTop(r.top() + (m_rectHeight - m_rectHeight / scale) * 0.5);
        m_rectWidth = m_rectWidth / scale;
        m_rectHeight = m_rectHeight / scale;
    }
    r.setWidth(m_rectWidth);
    r.setHeight(m_rectHeight);
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.left() > width() - r.width())
        r.moveLeft(width() - r.width());
    if (r.top() > height() - r.height())
        r.moveTop(height() - r.height());
    m_rectItem->setRect(r);
    const int percent = int((width() / 3) / m_rectWidth * 100);
    m_zoomLabel->setText(QStringLiteral("%1%").arg(percent));
}

void MapView::showZoomPercentToolTip(QString percentnum)
{
    m_zoomLabel->setText(percentnum);
}

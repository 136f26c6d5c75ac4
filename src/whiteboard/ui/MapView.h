#pragma once

#include <QGraphicsView>
#include <QPixmap>
#include <QSet>

class BoardScene;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QLabel;

// The minimap in the top-right corner: a snapshot of the whole page with a rectangle for the
// part the board view shows, and a small window with the zoom percentage. Shown only while
// the page is moved or zoomed with two fingers.
class MapView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    void setSourceScene(BoardScene *s, bool connect);

    QGraphicsRectItem *rectItem() const { return m_rectItem; }
    QGraphicsPixmapItem *pixmapItem() const { return m_pixmapItem; }
    QWidget *zoomWidget() const { return m_zoomWidget; }
    QLabel *zoomLabel() const { return m_zoomLabel; }
    BoardScene *sourceScene() const { return m_sourceScene; }
    QPixmap pixmap() const { return m_pixmap; }

public slots:
    void updateView(bool b);
    void updateSceneOfRectItem(double x, double y, double scale);
    void getSceneToImage();
    void setPixmapToMapView();
    void showZoomPercentToolTip(QString percentnum);

private:
    QGraphicsRectItem *m_rectItem = nullptr;
    QGraphicsPixmapItem *m_pixmapItem = nullptr;
    double m_rectWidth = 0;
    double m_rectHeight = 0;
    BoardScene *m_sourceScene = nullptr;
    QPixmap m_pixmap;
    QWidget *m_zoomWidget = nullptr;
    QLabel *m_zoomLabel = nullptr;
    BoardScene *m_ownScene = nullptr;
    // Pages already connected, so that a page handed over again keeps single connections.
    QSet<BoardScene *> m_connected;
};

#include "ThumbnailView.h"

#include "BoardScene.h"
#include "TouchButton.h"

#include <QGraphicsView>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QRect kPictureRect(12, 12, ThumbnailView::pictureWidth, ThumbnailView::pictureHeight);
const char *kCloseIcon = ":/resources/images/board_list/btn_close_n.png";
const char *kClosePressedIcon = ":/resources/images/board_list/btn_close.png";
} // namespace

ThumbnailView::ThumbnailView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ThumbnailView"));
    setFixedSize(280, 190);
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("labelViewTitle"));
    m_title->setGeometry(12, 160, 256, 16);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_title->setAlignment(Qt::AlignCenter);

    m_closeButton = new TouchButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_closeButton, &TouchButton::pressed, this,
            [this] { m_closeButton->setIcon(QIcon(QString::fromLatin1(kClosePressedIcon))); });
    connect(m_closeButton, &QAbstractButton::released, this,
            [this] { m_closeButton->setIcon(QIcon(QString::fromLatin1(kCloseIcon))); });
    m_closeButton->setIcon(QIcon(QString::fromLatin1(kCloseIcon)));
    m_closeButton->setIconSize(QSize(30, 30));
    m_closeButton->setFixedSize(30, 30);
    m_closeButton->setAutoRaise(true);
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, &ThumbnailView::onCloseButtonClicked);
    setSelected(false);
    m_borderImage.load(QStringLiteral(":/resources/images/board_list/board_border.png"));
}

ThumbnailView::~ThumbnailView() = default;

BoardScene *ThumbnailView::boardScene() const
{
    return m_scene.data();
}

void ThumbnailView::setSelected(bool selected)
{
    m_selected = selected;
    m_closeButton->move(250, 0);
    if (selected) {
        m_title->setStyleSheet(QStringLiteral("font-size:16px; font-family:Microsoft YaHei; color:#56aeff"));
        m_closeButton->show();
    } else {
        m_title->setStyleSheet(
            QStringLiteral("font-size:16px; font-family:Microsoft YaHei; color:rgba(203,209,214,1);"));
        m_closeButton->hide();
    }
    update();
}

void ThumbnailView::setScene(BoardScene *scene)
{
    if (!scene)
        return;
    m_scene = scene;
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QGraphicsView *view = scene->activeView();
    if (!scene->items().isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // What the page's view shows; without a view, the page's top-left screen.
        QRectF source;
        if (view)
            source = view->mapToScene(view->viewport()->rect()).boundingRect();
        if (source.isEmpty())
            source = QRectF(scene->sceneRect().topLeft(), QSizeF(1920, 1080));
        scene->render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
    }
    m_pixmap = QPixmap::fromImage(image);
    m_title->setText(scene->fileNameNoSuffix());
    update();
}

void ThumbnailView::onCloseButtonClicked()
{
    emit viewCloseButtonClicked(this);
}

void ThumbnailView::mousePressEvent(QMouseEvent *event)
{
    m_moved = false;
    m_scrolled = false;
    m_pressPos = event->pos();
    m_pressOrigin = mapToGlobal(QPoint(0, 0));
    QWidget::mousePressEvent(event);
}

void ThumbnailView::mouseMoveEvent(QMouseEvent *event)
{
    m_moved = true;
    noteScroll();
    QWidget::mouseMoveEvent(event);
}

void ThumbnailView::mouseReleaseEvent(QMouseEvent *event)
{
    noteScroll();
    // The list scrolls the thumbnail along under the pointer: its own position stays, so a
    // press that scrolled the list never counts as a click.
    if (!m_scrolled && (!m_moved || QLineF(m_pressPos, event->pos()).length() < 1.0))
        emit viewClicked(this);
    QWidget::mouseReleaseEvent(event);
}

void ThumbnailView::noteScroll()
{
    if (mapToGlobal(QPoint(0, 0)) != m_pressOrigin)
        m_scrolled = true;
}

void ThumbnailView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(kPictureRect, m_pixmap);
    painter.drawImage(kPictureRect, m_borderImage);
    painter.setBrush(Qt::NoBrush);
    if (m_selected)
        painter.setPen(QPen(QColor(QStringLiteral("#56aeff")), 2));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(kPictureRect, 4, 4);
}

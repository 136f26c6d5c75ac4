#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class BoardScene;
class QLabel;
class TouchButton;

// One board page as a small picture with its name: selectable, reports clicks (a press that
// moves 1 px or more, or that scrolls the list around it, is not one) and carries a close
// button while selected. Presses and moves go on to the parent, so that the list around it
// scrolls by dragging.
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget *parent = nullptr);
    ~ThumbnailView() override;

    static constexpr int pictureWidth = 256;
    static constexpr int pictureHeight = 144;

    QLabel *titleLabel() const { return m_title; }
    TouchButton *closeButton() const { return m_closeButton; }
    QPixmap pixmap() const { return m_pixmap; }

signals:
    void viewCloseButtonClicked(ThumbnailView *view);
    void viewClicked(ThumbnailView *view);

public slots:
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setScene(BoardScene *scene);
    BoardScene *boardScene() const;
    void onCloseButtonClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
    bool m_selected = false;
    // The thumbnail moved on the screen since the press: the press scrolled the list.
    void noteScroll();

    bool m_moved = false;
    bool m_scrolled = false;
    QPoint m_pressPos;
    QPoint m_pressOrigin;
    TouchButton *m_closeButton = nullptr;
    // Not owned; a page that goes reads as none.
    QPointer<BoardScene> m_scene;
    QPixmap m_pixmap;
    QImage m_borderImage;
};

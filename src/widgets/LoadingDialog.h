#pragma once

#include <QDialog>
#include <QPixmap>

// The full-screen start image shown while the program starts.
class LoadingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoadingDialog(QWidget *parent = nullptr);

    // The start picture for a screen: the 16:10 picture when height / width is 0.625.
    static QString pictureForScreen(const QSize &screen);
    const QPixmap &picture() const { return m_picture; }

public slots:
    // Keeps the image up for msc milliseconds while events are processed, then closes it.
    void startCloseTimer(int msc);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap m_picture;
};

#include "LoadingDialog.h"

#include "ScreenGeometry.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

LoadingDialog::LoadingDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    const QRect screen = ScreenGeometry::primaryScreenGeometry();
    resize(screen.size());
    move(screen.topLeft());
    m_picture.load(pictureForScreen(screen.size()));
}

QString LoadingDialog::pictureForScreen(const QSize &screen)
{
    if (screen.width() > 0 && double(screen.height()) / double(screen.width()) == 0.625)
        return QStringLiteral(":/resources/images/others/execute_loading_1920X1200.jpg");
    return QStringLiteral(":/resources/images/others/execute_loading.jpg");
}

void LoadingDialog::startCloseTimer(int msc)
{
    QEventLoop loop;
    QTimer::singleShot(msc, &loop, &QEventLoop::quit);
    loop.exec();
    close();
}

void LoadingDialog::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void LoadingDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture, m_picture.rect());
}

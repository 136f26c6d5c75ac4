#include "MainWidget.h"

#include "Globals.h"

MainWidget::MainWidget(QWidget *parent)
    : QStackedWidget(parent)
    , m_boardPage(new QWidget(this))
{
    setWindowFlags(Qt::FramelessWindowHint);
    const QRect screen = Globals::primaryScreenGeometry();
    resize(screen.size());
    move(screen.topLeft());
    m_boardPage->setObjectName(QStringLiteral("boardPage"));
    addWidget(m_boardPage);
    setCurrentWidget(m_boardPage);
}

void MainWidget::appAlreadyRunning()
{
    switchToBoard();
}

void MainWidget::switchToBoard()
{
    setCurrentWidget(m_boardPage);
    show();
    raise();
    activateWindow();
}

void MainWidget::switchToDesk()
{
    hide();
}

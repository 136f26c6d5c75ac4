#include "GroupingEmptyWidget.h"

#include <QPainter>

GroupingEmptyWidget::GroupingEmptyWidget(int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_text(tr("No signal..."))
{
    setFixedSize(width, height);
}

void GroupingEmptyWidget::retranslateUI()
{
    m_text = tr("No signal...");
    update();
}

void GroupingEmptyWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect().adjusted(5, 5, -5, -5), QColor(0, 0, 0, 255));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(24);
    p.setFont(font);
    p.drawText(QRect(0, height() / 2, width(), 50), Qt::AlignCenter, m_text);
}

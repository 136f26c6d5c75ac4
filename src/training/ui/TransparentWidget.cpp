#include "TransparentWidget.h"

#include <QPainter>

void TransparentWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // An opaque window (no compositing manager) would show the cleared pixels black.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), QColor(0, 0, 0, 0));
}

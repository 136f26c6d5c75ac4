#pragma once

#include <QProxyStyle>

// Wraps the application style and draws no focus frame (the calendar's cells).
class CalendarNoFocusStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit CalendarNoFocusStyle(QObject *parent = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

#pragma once

#include <QProxyStyle>

// Wraps the application's style and draws no focus rectangle; the calendars use it.
class QCustomStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit QCustomStyle(QObject *parent = nullptr);
    ~QCustomStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

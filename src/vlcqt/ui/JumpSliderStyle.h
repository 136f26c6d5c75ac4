#pragma once

#include <QProxyStyle>

// A slider style whose left button puts the handle where it is pressed (and drags it from
// there) instead of stepping a page towards it; every other hint comes from the
// application's style.
class JumpSliderStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit JumpSliderStyle(QObject *parent = nullptr);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

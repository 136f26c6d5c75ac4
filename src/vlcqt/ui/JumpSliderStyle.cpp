#include "JumpSliderStyle.h"

JumpSliderStyle::JumpSliderStyle(QObject *parent)
{
    setParent(parent);
}

int JumpSliderStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                               QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

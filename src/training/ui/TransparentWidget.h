#pragma once

#include <QWidget>

// A see-through window that only shows its children.
class TransparentWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

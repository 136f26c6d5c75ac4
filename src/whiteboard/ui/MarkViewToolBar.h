#pragma once

#include <QWidget>

namespace Ui {
class MarkViewToolBar;
}

// The annotation's bottom bar: close, pen settings and the side board. The view connects it.
class MarkViewToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit MarkViewToolBar(QWidget *parent = nullptr);
    ~MarkViewToolBar() override;

    Ui::MarkViewToolBar *ui;
};

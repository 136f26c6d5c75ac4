#pragma once

#include <QWidget>

class QButtonGroup;

namespace Ui {
class SecBar;
}

// The row of large tool buttons above the first bar: pen, picture, ten-point touch,
// board list, background style (one of them on at a time) and screen recording.
class SecBar : public QWidget
{
    Q_OBJECT
public:
    explicit SecBar(QWidget *parent = nullptr);
    ~SecBar() override;

    Ui::SecBar *ui;

public slots:
    void retranslateUI();

private:
    QButtonGroup *m_group;
};

#pragma once

#include <QWidget>

namespace Ui {
class FirstBar;
}

// The board's main floating bar: start, new page and pen settings, each with a caption.
class FirstBar : public QWidget
{
    Q_OBJECT
public:
    explicit FirstBar(QWidget *parent = nullptr);
    ~FirstBar() override;

    Ui::FirstBar *ui;

public slots:
    void retranslateUI();
};

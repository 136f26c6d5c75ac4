#pragma once

#include <QWidget>

namespace Ui {
class ThreeSecCountdown;
}

// The "3", "2", "1" pop-up shown before a recording starts. One object per start: exec()
// closes it, and closing deletes it.
class ThreeSecCountdown : public QWidget
{
    Q_OBJECT
public:
    explicit ThreeSecCountdown(QWidget *parent = nullptr);
    ~ThreeSecCountdown() override;

    // Shows the countdown and returns about 3 s later, after the widget has closed; the
    // event loop runs meanwhile. False when the window system closed it before its end.
    bool exec();

public slots:
    void retranslateUI();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::ThreeSecCountdown *ui;
};

#pragma once

#include <QWidget>

namespace Ui {
class CameraPlayerBtn;
}

// The camera view's floating bar: rotate, reset (natural size / fit to the width) and quit.
class CameraPlayerBtn : public QWidget
{
    Q_OBJECT
public:
    explicit CameraPlayerBtn(QWidget *parent = nullptr);
    ~CameraPlayerBtn() override;

    Ui::CameraPlayerBtn *ui;
    // The next reset shows the natural size (true) or fits the width (false).
    bool mResetToNatural = true;

    // The bar's place on a screen of the given size.
    static QPoint homePos(const QSize &screen);
    // The reset icon for the current mode, idle or pressed.
    QString resetIcon(bool pressed) const;
    void updateResetIcon();

signals:
    void onQuitClicked();
    void onRotateClicked();
    void onResetClicked();

public slots:
    void retranslateUI();

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The see-through overlay of a live tile: title, tip and full-screen button.
class VLCGroupingControl : public QWidget
{
    Q_OBJECT
public:
    explicit VLCGroupingControl(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setTitleStyleSheet(const QString &style);
    void setFullScreenIcon(bool fullScreen);
    QString title() const;
    QToolButton *fullScreenButton() const { return m_fullScreen; }

signals:
    void sig_fullScreen();
    void sig_select();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window covers only its controls, so the video stays visible also where the
    // window system cannot blend translucent windows (X11 without a compositor).
    void updateMask();
    void fitTitle();

    QLabel *m_title = nullptr;
    QLabel *m_tip = nullptr;
    QToolButton *m_fullScreen = nullptr;
};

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
    // The corners of the title's tag (the style sheet's) and of the button's face.
    static constexpr int kCornerRadius = 4;
    // The window covers only its controls, so that presses elsewhere reach the tile; without a
    // compositing manager it is cut to what it shows (WindowLook).
    void updateMask();
    void fitTitle();

    QLabel *m_title = nullptr;
    QLabel *m_tip = nullptr;
    QToolButton *m_fullScreen = nullptr;
};

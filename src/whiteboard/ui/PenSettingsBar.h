#pragma once

#include <QColor>
#include <QPen>
#include <QWidget>

namespace Ui {
class PenSettingsBar;
}

// The pen colour and width bar: four colours of a scheme, four widths, and any colour or width.
class PenSettingsBar : public QWidget
{
    Q_OBJECT
public:
    enum ColorScheme { BoardScheme = 0, MarkScheme = 1, MultiPenScheme = 2 };

    explicit PenSettingsBar(QWidget *parent = nullptr);
    ~PenSettingsBar() override;

    Ui::PenSettingsBar *ui;

    void setColorScheme(int scheme);
    int colorScheme() const { return m_colorScheme; }
    // The colour of a colour button (0 yellow, 1 white, 2 green, 3 blue button) in a scheme;
    // invalid for schemes other than 0 to 2.
    static QColor schemeColor(int scheme, int button);

signals:
    void penSettingsChanged(QPen pen);

public slots:
    void setMoreButtonsHidden(bool hidden);
    void retranslateUI();
    void onButtonYellow();
    void onButtonWhite();
    void onButtonGreen();
    void onButtonBlue();
    void onButtonMoreColor();
    void onWidth1();
    void onWidth2();
    void onWidth3();
    void onWidth4();
    void onButtonMoreWidth();
    void onPenWidthChanged(int w);
    void setPen(QPen pen) { m_pen = pen; }
    QPen pen() { return m_pen; }

protected:
    bool event(QEvent *e) override;

private:
    void chooseSchemeColor(int button);
    void chooseWidth(int w);

    QPen m_pen;
    int m_colorScheme = 0;
};

#pragma once

#include <QWidget>

class QButtonGroup;

namespace Ui {
class StyleBar;
}

// The background style bar: plain colour, grid, two, four and five lines.
class StyleBar : public QWidget
{
    Q_OBJECT
public:
    explicit StyleBar(QWidget *parent = nullptr);
    ~StyleBar() override;

    Ui::StyleBar *ui;
    QButtonGroup *group() const { return m_group; }

public slots:
    void retranslateUI();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QButtonGroup *m_group;
};

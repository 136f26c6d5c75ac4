#pragma once

#include <QWidget>

// A tile-sized "No signal..." placeholder.
class GroupingEmptyWidget : public QWidget
{
    Q_OBJECT
public:
    GroupingEmptyWidget(int width, int height, QWidget *parent = nullptr);
    void retranslateUI();
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

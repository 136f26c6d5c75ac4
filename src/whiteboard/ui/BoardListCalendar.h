#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>

class QLabel;
class QToolButton;

// The board list's day picker: a small dark always-on-top month window that marks the days
// with board pages (cloud mode: the days the web service named; local mode: the days with a
// page list), greys future days, pages through months with its own top bar and can be dragged.
class BoardListCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit BoardListCalendar(QWidget *parent = nullptr);
    ~BoardListCalendar() override;

    // How one day cell is drawn.
    struct CellLook
    {
        bool circle = false; // the blue disc of the selected day
        QColor number;       // colour of the day number
        bool dot = false;    // the mark of a day with pages
        QColor dotColor;
    };
    static CellLook cellLook(const QDate &date, const QDate &selected, const QDate &today, bool marked);

    bool isCloudMode() const { return m_isCloudMode; }
    QList<QString> boardDateList() const { return m_boardDateList; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QToolButton *prevMonthButton() const { return m_prevMonthButton; }
    QToolButton *nextMonthButton() const { return m_nextMonthButton; }
    QToolButton *nowButton() const { return m_nowButton; }
    QToolButton *closeButton() const { return m_closeButton; }

signals:
    void initInfoBaordCalendar(QDate date);

public slots:
    void setBoardDateList(QList<QString> list);
    void onbtnClicked();
    void onCurrentPageChanged(int year, int month);
    void updateLocalBoardDates();
    void showCalendar(bool isCloud);
    void retranslateUI();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;

private:
    void buildTopBar();
    void showTitle(int year, int month);

    bool m_moving = false;
    QPoint m_lastGlobalPos;
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_prevMonthButton = nullptr;
    QToolButton *m_nextMonthButton = nullptr;
    QToolButton *m_nowButton = nullptr;
    QLabel *m_separatorLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QFont m_headerFont;
    QFont m_dayFont;
    QList<QString> m_boardDateList;
    bool m_isCloudMode = true;
};

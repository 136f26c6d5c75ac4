#pragma once

#include <QCalendarWidget>
#include <QFont>
#include <QStringList>

class QLabel;
class QToolButton;

// The month calendar of the video files page: marks the days on which the device holds
// recordings, greys the days to come, and has its own header with the current date.
class CustomCalendarWidget : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit CustomCalendarWidget(QWidget *parent = nullptr);

    void onCurrentPageChanged(int year, int month);
    void loadRecordDays(QDate date);
    void retranslateUI();

    QStringList recordDays() const { return mRecordDays; }
    QToolButton *prevButton() const { return mPrevButton; }
    QToolButton *nextButton() const { return mNextButton; }
    QLabel *curDateLabel() const { return mCurDateLabel; }
    QLabel *dateLabel() const { return mDateLabel; }

public slots:
    void onbtnClicked();

protected:
    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *mPrevButton = nullptr;
    QToolButton *mNextButton = nullptr;
    QLabel *mCurDateLabel = nullptr;
    QLabel *mDateLabel = nullptr;
    QFont mFont;
    QStringList mRecordDays;
    bool mConstructing = false;
    int mQuery = 0;
};

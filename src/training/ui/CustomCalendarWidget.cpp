#include "CustomCalendarWidget.h"

#include "CalendarNoFocusStyle.h"
#include "RecordFilesInfo.h"
#include "VideoApi.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

CustomCalendarWidget::CustomCalendarWidget(QWidget *parent)
    : QCalendarWidget(parent)
{
    mConstructing = true;
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    setLocale(QLocale());
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setStyle(new CalendarNoFocusStyle(this));
    setSelectedDate(QDate::currentDate());

    mFont.setFamily(QStringLiteral("Microsoft YaHei"));
    mFont.setPixelSize(18);
    mFont.setWeight(75);
    QTextCharFormat format;
    format.setForeground(QColor(255, 255, 255));
    format.setBackground(QColor(61, 61, 61));
    format.setFont(mFont);
    setHeaderTextFormat(format);
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d)
        setWeekdayTextFormat(Qt::DayOfWeek(d), format);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("CalendarTopWidget"));
    top->setFixedHeight(150);
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->setAutoFillBackground(true);
    QPalette palette = top->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(61, 61, 61));
    top->setPalette(palette);
    auto *column = new QVBoxLayout(top);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(10);
    mCurDateLabel = new QLabel(top);
    mCurDateLabel->setObjectName(QStringLiteral("CurDateLabel"));
    auto *monthRow = new QHBoxLayout();
    monthRow->setContentsMargins(20, 0, 20, 0);
    monthRow->setSpacing(10);
    mPrevButton = new QToolButton(top);
    mPrevButton->setText(QStringLiteral("<"));
    mPrevButton->setMinimumSize(16, 16);
    mNextButton = new QToolButton(top);
    mNextButton->setText(QStringLiteral(">"));
    mNextButton->setMinimumSize(16, 16);
    mDateLabel = new QLabel(top);
    mDateLabel->setObjectName(QStringLiteral("DateLabel"));
    monthRow->addStretch();
    monthRow->addWidget(mPrevButton);
    monthRow->addWidget(mDateLabel);
    monthRow->addWidget(mNextButton);
    monthRow->addStretch();
    column->addStretch();
    column->addWidget(mCurDateLabel);
    column->addStretch();
    column->addLayout(monthRow);
    column->addStretch();
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, top);

    mCurDateLabel->installEventFilter(this);
    mCurDateLabel->setText(tr("The current date: %1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    connect(mPrevButton, &QToolButton::clicked, this, &CustomCalendarWidget::onbtnClicked);
    connect(mNextButton, &QToolButton::clicked, this, &CustomCalendarWidget::onbtnClicked);

    onCurrentPageChanged(selectedDate().year(), selectedDate().month());
    connect(this, &QCalendarWidget::currentPageChanged, this, &CustomCalendarWidget::onCurrentPageChanged,
            Qt::DirectConnection);
    mConstructing = false;
}

void CustomCalendarWidget::onbtnClicked()
{
    mRecordDays.clear();
    if (sender() == mPrevButton)
        showPreviousMonth();
    else if (sender() == mNextButton)
        showNextMonth();
}

void CustomCalendarWidget::onCurrentPageChanged(int year, int month)
{
    mDateLabel->setText(tr("%1 - %2").arg(year).arg(month));
    if (!mConstructing)
        loadRecordDays(QDate(year, month, 1));
}

void CustomCalendarWidget::loadRecordDays(QDate date)
{
    // A later query (a month changed while this one waited) wins over this one.
    const int query = ++mQuery;
    VideoApi api;
    RecordFilesInfo infos[3];
    const bool ok0 = api.getRecordFilesByDate(date.toString(QStringLiteral("yyyyMM")), infos[0]);
    const bool ok1 = api.getRecordFilesByDate(date.addMonths(-1).toString(QStringLiteral("yyyyMM")), infos[1]);
    const bool ok2 = api.getRecordFilesByDate(date.addMonths(1).toString(QStringLiteral("yyyyMM")), infos[2]);
    if (!ok0 || !ok1 || !ok2 || query != mQuery)
        return;
    mRecordDays.clear();
    for (const RecordFilesInfo &info : infos) {
        for (const RecordDirInfo &dir : info.dirs) {
            const QString day = dir.startTime.left(10);
            if (!mRecordDays.contains(day))
                mRecordDays.append(day);
        }
    }
    updateCells();
}

void CustomCalendarWidget::retranslateUI()
{
    mCurDateLabel->setText(tr("The current date: %1").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    mDateLabel->setText(tr("%1 - %2").arg(selectedDate().year()).arg(selectedDate().month()));
    setLocale(QLocale());
}

bool CustomCalendarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mCurDateLabel && event->type() == QEvent::MouseButtonPress) {
        showToday();
        setSelectedDate(QDate::currentDate());
        emit clicked(QDate::currentDate());
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void CustomCalendarWidget::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, QColor(61, 61, 61));
    QColor number(255, 255, 255);
    if (date == selectedDate()) {
        painter->setBrush(QColor(255, 255, 255));
        // The disc stays inside its cell, whichever of its sides is the shorter: nothing of it
        // falls on a neighbour that is not painted again when the selection moves.
        const int side = qMin(rect.width(), rect.height());
        painter->drawEllipse(QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side));
        number = QColor(61, 61, 61);
    } else if (date > QDate::currentDate()) {
        number = QColor(127, 127, 127);
    } else if (mRecordDays.contains(date.toString(QStringLiteral("yyyy-MM-dd")))) {
        number = QColor(119, 202, 247);
    }
    painter->setPen(number);
    painter->setFont(mFont);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

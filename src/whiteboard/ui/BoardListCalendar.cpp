#include "BoardListCalendar.h"

#include "BaseScene.h"
#include "LoginUser.h"
#include "QCustomStyle.h"
#include "ScreenGeometry.h"
#include "WindowLook.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QToolButton>

namespace {
const QColor kCellBackground(27, 36, 45);
const QColor kBlue(48, 142, 237);
const QColor kGrey(127, 127, 127);
const char *kTopText = "font-size:22px; color:rgba(239,245,248,1); font-family: Microsoft YaHei; font-weight:500; "
                       "line-height:32px;";
} // namespace

BoardListCalendar::BoardListCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowLook::setTranslucent(this);
    setFixedSize(400, 400);
    setWindowOpacity(0.9);
    setStyleSheet(QStringLiteral("background-color: #1B242D; border-radius: 10px;"));

    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    // Day names in the program's language (the default locale follows it).
    setLocale(QLocale());
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setFirstDayOfWeek(Qt::Monday);

    setStyle(new QCustomStyle(this));
    setSelectedDate(QDate::currentDate());

    m_headerFont.setFamily(QStringLiteral("Microsoft YaHei"));
    m_headerFont.setPixelSize(16);
    m_dayFont.setFamily(QStringLiteral("Microsoft YaHei"));
    m_dayFont.setPixelSize(20);
    QTextCharFormat format;
    format.setForeground(Qt::white);
    format.setBackground(kCellBackground);
    format.setFont(m_headerFont);
    setHeaderTextFormat(format);
    for (Qt::DayOfWeek day :
         {Qt::Saturday, Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday})
        setWeekdayTextFormat(day, format);

    buildTopBar();
    connect(this, &QCalendarWidget::currentPageChanged, this, &BoardListCalendar::onCurrentPageChanged,
            Qt::DirectConnection);
    showTitle(yearShown(), monthShown());
}

BoardListCalendar::~BoardListCalendar() = default;

void BoardListCalendar::buildTopBar()
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("CalendarTopWidget"));
    top->setFixedHeight(75);
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette palette = top->palette();
    palette.setColor(QPalette::All, QPalette::Window, kCellBackground);
    top->setPalette(palette);
    top->setAutoFillBackground(true);

    m_closeButton = new QToolButton(top);
    m_closeButton->setObjectName(QStringLiteral("calendarCloseButton"));
    m_closeButton->setFixedSize(21, 21);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/resources/images/board_list/calendar_close.png")));
    m_closeButton->setIconSize(QSize(21, 21));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setGeometry(345, 5, 21, 21);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);

    m_prevMonthButton = new QToolButton(top);
    m_prevMonthButton->setObjectName(QStringLiteral("prevMonthButton"));
    m_prevMonthButton->setText(QStringLiteral("<"));
    m_nextMonthButton = new QToolButton(top);
    m_nextMonthButton->setObjectName(QStringLiteral("nextMonthButton"));
    m_nextMonthButton->setText(QStringLiteral(">"));
    m_titleLabel = new QLabel(top);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    for (QWidget *w : {static_cast<QWidget *>(m_titleLabel), static_cast<QWidget *>(m_prevMonthButton),
                       static_cast<QWidget *>(m_nextMonthButton)})
        w->setStyleSheet(QString::fromLatin1(kTopText));
    m_prevMonthButton->setMinimumSize(16, 16);
    m_nextMonthButton->setMinimumSize(16, 16);
    m_nowButton = new QToolButton(top);
    m_nowButton->setObjectName(QStringLiteral("nowButton"));
    m_nowButton->setText(tr("Now"));
    m_nowButton->setFixedSize(36, 36);
    m_nowButton->setStyleSheet(
        QStringLiteral("background-color: #515D6A; border-radius: 18px; font-size:18px; color:rgba(239,245,248,1); "
                       "font-weight:500; line-height:32px; font-family: Microsoft YaHei;"));
    m_separatorLabel = new QLabel(top);
    m_separatorLabel->setFixedHeight(2);
    m_separatorLabel->setStyleSheet(QStringLiteral("background-color: #485159;"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(15);
    row->addStretch();
    row->addWidget(m_prevMonthButton);
    row->addWidget(m_titleLabel);
    row->addWidget(m_nowButton);
    row->addWidget(m_nextMonthButton);
    row->addStretch();
    auto *column = new QVBoxLayout(top);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(10);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    column->addWidget(m_separatorLabel);
    column->addStretch();
    m_closeButton->raise();

    if (auto *own = qobject_cast<QVBoxLayout *>(layout())) {
        own->setContentsMargins(15, 15, 15, 15);
        own->insertWidget(0, top);
    }
    for (QToolButton *b : {m_prevMonthButton, m_nextMonthButton, m_nowButton})
        connect(b, &QToolButton::clicked, this, &BoardListCalendar::onbtnClicked);
}

BoardListCalendar::CellLook BoardListCalendar::cellLook(const QDate &date, const QDate &selected, const QDate &today,
                                                        bool marked)
{
    CellLook look;
    if (date == selected) {
        look.circle = true;
        look.number = Qt::white;
        look.dot = marked;
        look.dotColor = Qt::white;
    } else if (date <= today) {
        look.number = Qt::white;
        look.dot = marked;
        look.dotColor = kBlue;
    } else {
        look.number = kGrey;
    }
    return look;
}

void BoardListCalendar::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const int o = w - w / 2 - h / 2;
    const bool marked = m_boardDateList.contains(date.toString(QStringLiteral("yyyy-MM-dd")));
    const CellLook look = cellLook(date, selectedDate(), QDate::currentDate(), marked);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kCellBackground);
    painter->drawRoundedRect(rect, 0, 0);
    if (look.circle) {
        painter->setBrush(kBlue);
        painter->drawEllipse(x + o, y, h, h);
    }
    painter->setFont(m_dayFont);
    painter->setPen(look.number);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    if (look.dot) {
        painter->setPen(look.dotColor);
        painter->setBrush(look.dotColor);
        painter->drawEllipse(x + o + w / 2 - 8, y + h - 8, 4, 4);
    }
    painter->restore();
}

void BoardListCalendar::setBoardDateList(QList<QString> list)
{
    m_boardDateList = list;
    m_isCloudMode = true;
    updateCells();
}

void BoardListCalendar::showTitle(int year, int month)
{
    m_titleLabel->setText(tr("%1 - %2").arg(year).arg(month));
}

void BoardListCalendar::onCurrentPageChanged(int year, int month)
{
    showTitle(year, month);
    if (m_isCloudMode) {
        if (!LoginUser::getUserLoginWXId().isEmpty())
            emit initInfoBaordCalendar(QDate(year, month, 1));
    } else {
        updateLocalBoardDates();
    }
}

void BoardListCalendar::onbtnClicked()
{
    QObject *button = sender();
    if (button == m_prevMonthButton) {
        m_boardDateList.clear();
        showPreviousMonth();
        updateCells();
    } else if (button == m_nextMonthButton) {
        m_boardDateList.clear();
        showNextMonth();
        updateCells();
    } else if (button == m_nowButton) {
        showToday();
        const QDate today = QDate::currentDate();
        setSelectedDate(today);
        emit clicked(today);
    }
}

void BoardListCalendar::updateLocalBoardDates()
{
    QList<QString> dates;
    for (const QString &name : BaseScene::getBoardContentNameList()) {
        if (name.size() < 8)
            continue;
        dates.append(name.left(4) + QLatin1Char('-') + name.mid(4, 2) + QLatin1Char('-') + name.mid(6, 2));
    }
    m_boardDateList = dates;
    m_isCloudMode = false;
    updateCells();
}

void BoardListCalendar::showCalendar(bool isCloud)
{
    show();
    m_isCloudMode = isCloud;
}

void BoardListCalendar::retranslateUI()
{
    m_nowButton->setText(tr("Now"));
    showTitle(selectedDate().year(), selectedDate().month());
    setLocale(QLocale());
    // A locale brings its own first week day; the board's weeks start on Monday.
    setFirstDayOfWeek(Qt::Monday);
}

void BoardListCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_moving = true;
        m_lastGlobalPos = event->globalPos();
    }
    QCalendarWidget::mousePressEvent(event);
}

void BoardListCalendar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_moving) {
        // Only to a place where the whole window stays on the primary screen's free area.
        const QPoint target = pos() + (event->globalPos() - m_lastGlobalPos);
        if (ScreenGeometry::primaryScreenAvailableGeometry().contains(QRect(target, size())))
            move(target);
        m_lastGlobalPos = event->globalPos();
    }
    QCalendarWidget::mouseMoveEvent(event);
}

void BoardListCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_moving = false;
    QCalendarWidget::mouseReleaseEvent(event);
}

void BoardListCalendar::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QCalendarWidget::paintEvent(event);
}

#include "TrainingBar.h"

#include "DemosView.h"
#include "GroupingView.h"
#include "ReviewDemosRecord.h"
#include "ReviewGroupingRecord.h"
#include "Settings.h"
#include "TouchButton.h"
#include "TrainingWidget.h"
#include "VideoApi.h"
#include "VideoFileView.h"
#include "VlcCommon.h"
#include "VlcInstance.h"
#include "WindowLook.h"

#include <QEvent>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace {

TrainingBar::PageFactory g_factories[5];
// The instance the first bar made for every player of the feature; it lives with that bar.
QPointer<VlcInstance> g_barInstance;

struct ButtonInfo
{
    const char *name;
    const char *icon;
};

const ButtonInfo kButtons[5] = {
    {"toolButtonDemonTeach", "demo_teaching.png"}, {"toolButtonTeachBackSee", "teaching_back_see.png"},
    {"toolButtonGroupField", "group_field.png"},   {"toolButtonFieldBackSee", "field_back_see.png"},
    {"toolButtonVideoFile", "video_file.png"},
};

constexpr int kCellStep = 80;
constexpr int kFirstX = 20;
constexpr int kButtonY = 13;
constexpr int kFullWidth = 420;
constexpr int kShortWidth = 260;
constexpr int kHeight = 86;

} // namespace

void TrainingBar::setPageFactory(int index, PageFactory factory)
{
    if (index >= 0 && index < 5)
        g_factories[index] = std::move(factory);
}

TrainingBar::TrainingBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TrainingBar"));
    resize(kFullWidth, kHeight);
    for (int i = 0; i < 5; ++i) {
        auto *b = new TouchButton(this);
        b->setObjectName(QLatin1String(kButtons[i].name));
        b->setFixedSize(60, 60);
        b->move(kFirstX + kCellStep * i, kButtonY);
        b->setIcon(QIcon(QStringLiteral(":/resources/images/training_toolbar/") + QLatin1String(kButtons[i].icon)));
        b->setIconSize(QSize(50, 50));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->installEventFilter(this);
        m_buttons[i] = b;
    }
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowLook::setTranslucent(this);

    if (!g_barInstance) {
        g_barInstance = new VlcInstance(VlcCommon::args(), this);
        VlcInstance::setShared(g_barInstance);
    }

    connect(m_buttons[0], &QToolButton::clicked, this, &TrainingBar::switchToDemosView);
    connect(m_buttons[1], &QToolButton::clicked, this, &TrainingBar::switchToDemosReview);
    connect(m_buttons[2], &QToolButton::clicked, this, &TrainingBar::switchToGroupingView);
    connect(m_buttons[3], &QToolButton::clicked, this, &TrainingBar::switchToGroupingReview);
    connect(m_buttons[4], &QToolButton::clicked, this, &TrainingBar::switchToVideoFile);
    connect(m_buttons[0], &TouchButton::pressed, this, &TrainingBar::pressDemonTeach);
    connect(m_buttons[1], &TouchButton::pressed, this, &TrainingBar::pressTeachBackSee);
    connect(m_buttons[2], &TouchButton::pressed, this, &TrainingBar::pressGroupField);
    connect(m_buttons[3], &TouchButton::pressed, this, &TrainingBar::pressFieldBackSee);
    connect(m_buttons[4], &TouchButton::pressed, this, &TrainingBar::pressVideoFile);

    m_stack = new TrainingWidget;
    m_demos = new DemosView(m_stack);
    m_grouping = new GroupingView(m_stack);
    m_pages[DemosPage] = {m_demos,
                          {},
                          [this] { m_demos->start(); },
                          [this] { return m_demos->stop(); },
                          [this] { m_demos->retranslateUI(); }};
    m_pages[GroupingPage] = {m_grouping,
                             {},
                             [this] { m_grouping->start(); },
                             [this] { return m_grouping->stop(); },
                             [this] { m_grouping->retranslateUI(); }};
    for (int i : {DemosReviewPage, GroupingReviewPage, VideoFilePage})
        m_pages[i] = g_factories[i] ? g_factories[i](m_stack) : makePage(i);
    for (int i = 0; i < 5; ++i) {
        m_stack->addWidget(m_pages[i].widget);
        if (m_pages[i].widget->metaObject()->indexOfSignal("closeView()") >= 0)
            connect(m_pages[i].widget, SIGNAL(closeView()), this, SLOT(onCloseView()));
    }
    m_stack->addWidget(new QWidget(m_stack));
    m_stack->setCurrentIndex(EmptyPage);
    // After the close event: the stack cannot be closed from within it.
    connect(m_stack, &TrainingWidget::closeRequested, this, &TrainingBar::quitOpenPage, Qt::QueuedConnection);
    retranslateUI();
}

TrainingBar::~TrainingBar()
{
    delete m_stack;
}

TrainingBar::Page TrainingBar::makePage(int index)
{
    Page p;
    if (index == DemosReviewPage) {
        auto *review = new ReviewDemosRecord(m_stack);
        p = {review, [review] { review->showToolBar(); }, [review] { review->refresh(); },
             [review] { return review->stop(); }, [review] { review->retranslateUI(); }};
    } else if (index == GroupingReviewPage) {
        auto *review = new ReviewGroupingRecord(m_stack);
        p = {review, [review] { review->showToolBar(); }, [review] { review->refresh(); },
             [review] { return review->stop(); }, [review] { review->retranslateUI(); }};
    } else {
        auto *files = new VideoFileView(m_stack);
        p = {files,
             {},
             [files] { files->start(); },
             [files] { return files->stop(); },
             [files] { files->retranslateUI(); }};
    }
    return p;
}

QWidget *TrainingBar::page(int index) const
{
    return index >= 0 && index < 5 ? m_pages[index].widget : nullptr;
}

TouchButton *TrainingBar::button(int index) const
{
    return index >= 0 && index < 5 ? m_buttons[index] : nullptr;
}

void TrainingBar::updateToolButtons()
{
    const QVariant students = Settings().isAppStudents();
    m_fiveButtons = students.isNull() || students.toBool();
    m_buttons[2]->setVisible(m_fiveButtons);
    m_buttons[3]->setVisible(m_fiveButtons);
    setFixedSize(m_fiveButtons ? kFullWidth : kShortWidth, kHeight);
    m_buttons[0]->move(kFirstX, kButtonY);
    m_buttons[1]->move(kFirstX + kCellStep, kButtonY);
    if (m_fiveButtons) {
        m_buttons[2]->move(kFirstX + 2 * kCellStep, kButtonY);
        m_buttons[3]->move(kFirstX + 3 * kCellStep, kButtonY);
        m_buttons[4]->move(kFirstX + 4 * kCellStep, kButtonY);
    } else {
        m_buttons[4]->move(kFirstX + 2 * kCellStep, kButtonY);
    }
    update();
}

void TrainingBar::showBar()
{
    const bool noPage = !m_pageOpen;
    if (noPage)
        m_pressedIndex = -1;
    show();
    update();
    barVisible = true;
    if (noPage)
        pushChannelNames();
}

void TrainingBar::pushChannelNames()
{
    // No address, no request; one push at a time.
    if (m_pushing || VideoApi::deviceAddress().isEmpty())
        return;
    QJsonObject names{
        {QStringLiteral("film"), QStringLiteral("电影")},
        {QStringLiteral("computer"), QStringLiteral("老师")},
        {QStringLiteral("teacher"), QStringLiteral("学生1")},
        {QStringLiteral("student"), QStringLiteral("学生2")},
        {QStringLiteral("teacher_full"), QStringLiteral("教师全景")},
        {QStringLiteral("student_full"), QStringLiteral("学生全景")},
        {QStringLiteral("interactive"), QStringLiteral("互动")},
        {QStringLiteral("board"), QStringLiteral("板书")},
        {QStringLiteral("board2"), QStringLiteral("板书2")},
    };
    QPointer<TrainingBar> self(this);
    m_pushing = true;
    VideoApi api;
    api.setChannelName(names);
    if (self)
        m_pushing = false;
}

void TrainingBar::closeBar()
{
    close();
    emit closeView();
}

void TrainingBar::retranslateUI()
{
    m_buttons[0]->setText(tr("示范教学"));
    m_buttons[1]->setText(tr("教学回看"));
    m_buttons[2]->setText(tr("分组实操"));
    m_buttons[3]->setText(tr("实操回看"));
    m_buttons[4]->setText(tr("视频文件"));
    for (const Page &p : m_pages)
        if (p.retranslate)
            p.retranslate();
}

bool TrainingBar::stopAllViews(int index)
{
    const int current = m_stack->currentIndex();
    if (current == index)
        return false;
    if (current < 0 || current >= 5)
        return true;
    if (m_pages[current].widget->isHidden() || m_stopping)
        return false;
    // A page's stop may ask the user or wait for the device: no second stop meanwhile.
    QPointer<TrainingBar> self(this);
    m_stopping = true;
    const bool ok = !m_pages[current].stop || m_pages[current].stop();
    if (self)
        m_stopping = false;
    return ok;
}

void TrainingBar::switchToPage(int index)
{
    QPointer<TrainingBar> self(this);
    if (!stopAllViews(index)) {
        if (self) {
            m_pressedIndex = m_openIndex;
            update();
        }
        return;
    }
    if (!self)
        return;
    m_pageOpen = true;
    barVisible = false;
    m_openIndex = index;
    const Page &p = m_pages[index];
    if (index == DemosPage) {
        m_stack->setCurrentIndex(index);
        m_stack->show();
    } else {
        if (p.beforeShow)
            p.beforeShow();
        m_stack->show();
        m_stack->setCurrentIndex(index);
    }
    m_stack->raise();
    close();
    emit closeView();
    if (p.open)
        p.open();
}

void TrainingBar::switchToDemosView()
{
    switchToPage(DemosPage);
}

void TrainingBar::switchToDemosReview()
{
    switchToPage(DemosReviewPage);
}

void TrainingBar::switchToGroupingView()
{
    switchToPage(GroupingPage);
}

void TrainingBar::switchToGroupingReview()
{
    switchToPage(GroupingReviewPage);
}

void TrainingBar::switchToVideoFile()
{
    switchToPage(VideoFilePage);
}

void TrainingBar::onCloseView()
{
    emit closeView();
    m_pageOpen = false;
    barVisible = false;
    m_stack->close();
    m_stack->setCurrentIndex(EmptyPage);
}

void TrainingBar::quitOpenPage()
{
    // A page that does not stop (its user keeps a recording running) keeps the stack.
    QPointer<TrainingBar> self(this);
    const bool stopped = m_stack->currentIndex() == EmptyPage || stopAllViews(EmptyPage);
    if (stopped && self && m_stack->isVisible())
        onCloseView();
}

void TrainingBar::pressButton(int index)
{
    m_pressedIndex = index;
    update();
}

void TrainingBar::pressDemonTeach()
{
    pressButton(0);
}

void TrainingBar::pressTeachBackSee()
{
    pressButton(1);
}

void TrainingBar::pressGroupField()
{
    pressButton(2);
}

void TrainingBar::pressFieldBackSee()
{
    pressButton(3);
}

void TrainingBar::pressVideoFile()
{
    pressButton(4);
}

bool TrainingBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        for (TouchButton *b : m_buttons) {
            if (b == watched) {
                paintButton(b);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrainingBar::paintButton(TouchButton *button)
{
    QPainter p(button);
    const QPixmap picture =
        button->icon().pixmap(button->iconSize(), button->isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QSize size = picture.size() / picture.devicePixelRatio();
    p.drawPixmap(QRect(QPoint((button->width() - size.width()) / 2, 0), size), picture);
    const QFontMetrics metrics(button->font());
    p.setFont(button->font());
    p.setPen(button->palette().color(QPalette::ButtonText));
    p.drawText(QRect(0, button->height() - metrics.height(), button->width(), metrics.height()),
               Qt::AlignHCenter | Qt::AlignBottom | Qt::TextShowMnemonic, button->text());
}

void TrainingBar::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
    if (m_pressedIndex < 0 || m_pressedIndex > 4)
        return;
    const int cells = m_fiveButtons ? 5 : 3;
    const int w = width() / cells;
    const int h = height();
    constexpr qreal radius = 12;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(29, 71, 109));
    if (m_pressedIndex == 0) {
        // Rounded on the left, square on the right.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
        path.addRect(QRectF(w / 2.0, 0, w / 2.0, h));
        p.drawPath(path.simplified());
    } else if (m_pressedIndex == 4) {
        const int x = (cells - 1) * w;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(x, 0, w, h), radius, radius);
        path.addRect(QRectF(x, 0, w / 2.0, h));
        p.drawPath(path.simplified());
    } else {
        p.drawRect(m_pressedIndex * w, 0, w, h);
    }
}

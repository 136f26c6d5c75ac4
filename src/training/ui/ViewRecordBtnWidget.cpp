#include "ViewRecordBtnWidget.h"

#include "PageWindowFollower.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kBarWidth = 401;
constexpr int kRowSpacing = 40;
constexpr int kRowMargin = 20;

QIcon toolIcon(const char *file)
{
    return QIcon(QStringLiteral(":/resources/images/training_toolbar/btn/") + QLatin1String(file));
}

} // namespace

ViewRecordBtnWidget::ViewRecordBtnWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ViewRecordBtnWidget"));
    resize(kBarWidth, 74);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_9"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    outer->addWidget(m_stack);

    QWidget *box1 = addPage("page1", "widgetPage1", 114);
    box1->setMinimumSize(300, 74);
    m_startRecord = addButton(box1, "toolButtonStartRecord", "start.png");
    m_quitRecord = addButton(box1, "toolButtonQuitRecord", "quit.png");

    QWidget *box2 = addPage("page2", "widgetPage2", 0);
    m_labelRecordTime = new QLabel(box2);
    m_labelRecordTime->setObjectName(QStringLiteral("labelRecordTime"));
    m_labelRecordTime->setAlignment(Qt::AlignCenter);
    box2->layout()->addWidget(m_labelRecordTime);
    m_pauseRecord = addButton(box2, "toolButtonPauseRecord", "pause.png");
    m_stopRecord = addButton(box2, "toolButtonStopRecord", "stop.png");

    QWidget *box3 = addPage("page3", "widgetPage3", 114);
    box3->setMinimumSize(300, 74);
    m_copy = addButton(box3, "toolButtonCopy", "copy.png");
    m_quitTraining = addButton(box3, "toolButtonQuitTraining", "quit.png");

    QWidget *box4 = addPage("page4", "widgetPage4", 114);
    box4->setMinimumSize(300, 74);
    m_sureCopy = addButton(box4, "toolButtonSureCopy", nullptr);
    m_cancelCopy = addButton(box4, "toolButtonCancelCopy", nullptr);

    QWidget *box5 = addPage("page5", "widgetPage5", 296);
    box5->setMinimumSize(150, 74);
    m_quit = addButton(box5, "toolButtonQuit", "quit.png");

    m_boxes[0] = box1;
    m_boxes[1] = box2;
    m_boxes[2] = box3;
    m_boxes[3] = box4;
    m_boxes[4] = box5;
    box1->setStyleSheet(
        QStringLiteral("#widgetPage1{border-image: url(:/resources/images/training_toolbar/btn/page1_bg.png);}"));
    box2->setStyleSheet(
        QStringLiteral("#widgetPage2{border-image: url(:/resources/images/training_toolbar/btn/page2_bg.png);}"));
    m_stack->setStyleSheet(QStringLiteral(
        "QToolButton{font-size:20px; font-family:Microsoft YaHei; font-weight:400; color:rgba(255,255,255,1); "
        "line-height:28px;}QLabel{font-size:16px; font-family:Microsoft YaHei; font-weight:600; "
        "color:rgba(255,255,255,1); line-height:22px;}"));
    box3->setStyleSheet(
        QStringLiteral("#widgetPage3{border-image: url(:/resources/images/training_toolbar/btn/page1_bg.png);}"));
    box4->setStyleSheet(
        QStringLiteral("#widgetPage4{border-image: url(:/resources/images/training_toolbar/btn/page1_bg.png);}"));
    box5->setStyleSheet(QStringLiteral("#widgetPage5{background:rgba(48,143,238,0.9); border-radius:15px; "
                                       "border:1px solid rgba(82,166,242,1);}"));

    // Taps only: the keyboard, and with it the window manager's close, stays with the page.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_follower = new PageWindowFollower(this);

    connect(m_startRecord, &QToolButton::clicked, this, [this] {
        if (acceptTap())
            emit startRecord();
    });
    for (QToolButton *quit : {m_quitRecord, m_quitTraining, m_quit})
        connect(quit, &QToolButton::clicked, this, [this] {
            if (acceptTap())
                emit quitTraining();
        });
    connect(m_pauseRecord, &QToolButton::clicked, this, &ViewRecordBtnWidget::onPauseClicked);
    connect(m_stopRecord, &QToolButton::clicked, this, [this] {
        if (acceptTap())
            emit stopRecord();
    });
    connect(m_copy, &QToolButton::clicked, this, [this] {
        if (acceptTap())
            emit copyFile();
    });
    connect(m_sureCopy, &QToolButton::clicked, this, [this] {
        if (acceptTap())
            emit sureCopy();
    });
    connect(m_cancelCopy, &QToolButton::clicked, this, [this] {
        if (acceptTap())
            emit cancelCopy();
    });

    // Buttons take the style sheet's font before their texts are measured.
    for (QToolButton *b : findChildren<QToolButton *>())
        b->ensurePolished();
    retranslateUI();
    setPage(0);
    m_labelRecordTime->setText(formatRecordTime(0));
}

ViewRecordBtnWidget::~ViewRecordBtnWidget() = default;

QWidget *ViewRecordBtnWidget::addPage(const char *pageName, const char *boxName, int spacerWidth)
{
    auto *page = new QWidget(m_stack);
    page->setObjectName(QLatin1String(pageName));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    if (spacerWidth > 0)
        pageLayout->addItem(new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *box = new QWidget(page);
    box->setObjectName(QLatin1String(boxName));
    box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    pageLayout->addWidget(box);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setSpacing(kRowSpacing);
    const QMargins styled = boxLayout->contentsMargins();
    boxLayout->setContentsMargins(kRowMargin, styled.top(), kRowMargin, styled.bottom());
    m_stack->addWidget(page);
    return box;
}

QToolButton *ViewRecordBtnWidget::addButton(QWidget *box, const char *name, const char *icon)
{
    auto *button = new QToolButton(box);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(110, 52);
    // A longer translation widens the box rather than cutting the text.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (icon) {
        button->setIcon(toolIcon(icon));
        button->setIconSize(QSize(52, 52));
    }
    box->layout()->addWidget(button);
    return button;
}

bool ViewRecordBtnWidget::acceptTap()
{
    if (m_lastTap.isValid() && m_lastTap.elapsed() < QApplication::doubleClickInterval())
        return false;
    m_lastTap.start();
    return true;
}

void ViewRecordBtnWidget::onPauseClicked()
{
    if (!acceptTap())
        return;
    const bool wasPaused = m_paused;
    m_paused = !m_paused;
    setPauseButton(!wasPaused);
    if (wasPaused)
        emit continueRecord();
    else
        emit pauseRecord();
}

void ViewRecordBtnWidget::setPaused(bool paused)
{
    m_paused = paused;
    setPauseButton(paused);
}

void ViewRecordBtnWidget::setPauseButton(bool offerContinue)
{
    m_pauseRecord->setText(offerContinue ? tr(" continue") : tr(" pause"));
    m_pauseRecord->setIcon(toolIcon(offerContinue ? "start.png" : "pause.png"));
}

void ViewRecordBtnWidget::showStartRecordPage()
{
    m_recordSeconds = 0;
    m_paused = false;
    setPage(0);
    m_labelRecordTime->setText(formatRecordTime(0));
    setPauseButton(false);
}

void ViewRecordBtnWidget::showRecordingPage()
{
    setPage(1);
    m_labelRecordTime->setText(formatRecordTime(0));
    setPauseButton(false);
}

void ViewRecordBtnWidget::showCopyPage()
{
    setPage(2);
}

void ViewRecordBtnWidget::showSureCopyPage()
{
    setPage(3);
}

void ViewRecordBtnWidget::showQuitPage()
{
    setPage(4);
}

void ViewRecordBtnWidget::setRecordTime(qint64 seconds)
{
    m_recordSeconds = seconds;
    m_labelRecordTime->setText(formatRecordTime(seconds));
}

QString ViewRecordBtnWidget::formatRecordTime(qint64 seconds)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg((seconds % 3600) / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

int ViewRecordBtnWidget::currentPage() const
{
    return m_stack->currentIndex();
}

QString ViewRecordBtnWidget::recordTimeText() const
{
    return m_labelRecordTime->text();
}

void ViewRecordBtnWidget::retranslateUI()
{
    m_startRecord->setText(tr(" 录制"));
    m_quitRecord->setText(tr(" 退出"));
    m_pauseRecord->setText(tr(" 暂停"));
    m_stopRecord->setText(tr(" 结束"));
    m_copy->setText(tr(" 拷贝"));
    m_quitTraining->setText(tr(" 退出"));
    m_sureCopy->setText(tr("确认"));
    m_cancelCopy->setText(tr("取消"));
    m_quit->setText(tr(" 退出"));
    // A box is at least its designed width, and wide enough for its texts.
    const int designed[5] = {300, 0, 300, 300, 150};
    for (int i = 0; i < 5; ++i) {
        if (!designed[i])
            continue;
        m_boxes[i]->setMinimumWidth(designed[i]);
        m_boxes[i]->setMinimumWidth(qMax(designed[i], m_boxes[i]->sizeHint().width()));
    }
    fitRecordingRow();
    updateMask();
}

void ViewRecordBtnWidget::fitRecordingRow()
{
    // The time and both buttons share the bar's width: the row keeps its spacing while they
    // fit, and a wider text (" continue" in English) takes from the spacing, never from a text.
    const QString shown = m_pauseRecord->text();
    int pause = 0;
    for (const QString &text : {tr(" pause"), tr(" continue")}) {
        m_pauseRecord->setText(text);
        pause = qMax(pause, m_pauseRecord->sizeHint().width());
    }
    m_pauseRecord->setText(shown);
    m_labelRecordTime->ensurePolished();
    const int used = 2 * kRowMargin + m_labelRecordTime->sizeHint().width() + pause + m_stopRecord->sizeHint().width();
    m_boxes[1]->layout()->setSpacing(qBound(0, (kBarWidth - used) / 2, kRowSpacing));
}

void ViewRecordBtnWidget::setPage(int index)
{
    m_stack->setCurrentIndex(index);
    updateMask();
}

void ViewRecordBtnWidget::updateMask()
{
    QWidget *box = m_boxes[m_stack->currentIndex()];
    if (!box || !isVisible())
        return;
    layout()->activate();
    m_stack->currentWidget()->layout()->activate();
    QPainterPath path;
    path.addRoundedRect(QRectF(QRect(box->mapTo(this, QPoint(0, 0)), box->size())), 15, 15);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ViewRecordBtnWidget::setVisible(bool visible)
{
    if (!visible) {
        m_showWithPage = false;
        QWidget::setVisible(false);
        return;
    }
    if (!isVisible() && !m_showWithPage) {
        m_follower->attach();
        QWidget *page = m_follower->pageWindow();
        if (page && !page->isVisible()) {
            // A page shows its bar before its window, which comes within the same call: the
            // bar is mapped after it.
            m_showWithPage = true;
            QTimer::singleShot(0, this, [this] {
                if (m_showWithPage)
                    setVisible(true);
            });
            return;
        }
    }
    m_showWithPage = false;
    QWidget::setVisible(true);
    raise();
}

void ViewRecordBtnWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void ViewRecordBtnWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateMask();
}

void ViewRecordBtnWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0));
}

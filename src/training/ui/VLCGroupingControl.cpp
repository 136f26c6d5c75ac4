#include "VLCGroupingControl.h"

#include "PageWindowFollower.h"
#include "WindowLook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

VLCGroupingControl::VLCGroupingControl(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("VLCVideoController"));
    new PageWindowFollower(this);
    resize(546, 417);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(9, 9, 9, 9);
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("label_title"));
    m_title->setFixedSize(100, 30);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMargin(5);
    m_title->hide();
    top->addWidget(m_title);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(top);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("label_tip"));
    m_tip->setMinimumHeight(30);
    m_tip->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_tip);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->addItem(new QSpacerItem(428, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_fullScreen = new QToolButton(this);
    m_fullScreen->setObjectName(QStringLiteral("btn_fullScreen"));
    bottom->addWidget(m_fullScreen);
    layout->addLayout(bottom);
    setFullScreenIcon(false);
    // The title's see-through tag and the icon-only button: where the window cannot be
    // see-through they stand on the bars' face (all of the button takes a tap).
    WindowLook::setTranslucent(this, {m_title, m_fullScreen}, kCornerRadius);
    connect(m_fullScreen, &QToolButton::clicked, this, &VLCGroupingControl::sig_fullScreen);
    for (QWidget *w :
         {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_tip), static_cast<QWidget *>(m_fullScreen)})
        w->installEventFilter(this);
    updateMask();
}

bool VLCGroupingControl::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void VLCGroupingControl::updateMask()
{
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        if (isVisible())
            WindowLook::updateShape(this);
        return;
    }
    QRegion shown(m_fullScreen->geometry());
    if (!m_title->text().isEmpty())
        shown += m_title->geometry();
    if (!m_tip->text().isEmpty())
        shown += m_tip->geometry();
    setMask(shown);
}

void VLCGroupingControl::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    fitTitle();
}

void VLCGroupingControl::fitTitle()
{
    // At least 100 px, wider when the text (a translation, say) needs it.
    m_title->ensurePolished();
    const int textWidth = m_title->fontMetrics().horizontalAdvance(m_title->text()) + 2 * m_title->margin() + 8;
    m_title->setFixedWidth(qMax(100, textWidth));
    if (layout())
        layout()->activate();
    updateMask();
}

QString VLCGroupingControl::title() const
{
    return m_title->text();
}

void VLCGroupingControl::setTitleStyleSheet(const QString &style)
{
    m_title->setStyleSheet(style);
    fitTitle();
}

void VLCGroupingControl::setFullScreenIcon(bool fullScreen)
{
    const int side = fullScreen ? 60 : 40;
    m_fullScreen->setIcon(QIcon(fullScreen ? QStringLiteral(":/resources/images/video/normal_screen.png")
                                           : QStringLiteral(":/resources/images/video/full_screen.png")));
    m_fullScreen->setFixedSize(side, side);
    m_fullScreen->setIconSize(fullScreen ? QSize(60, 60) : QSize(36, 36));
}

void VLCGroupingControl::paintEvent(QPaintEvent *)
{
    // An opaque window (no compositing manager) would show the cleared pixels black.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), QColor(0, 0, 0, 0));
}

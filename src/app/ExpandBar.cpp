#include "ExpandBar.h"

#include "Globals.h"
#include "TouchButton.h"
#include "WindowLook.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {
const int kButtonWidth = 70;
const int kStep = 10;
const int kSlideIntervalMs = 2;
const int kMarkCloseDelayMs = 380;
} // namespace

ExpandBar::ExpandBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExpandBar"));
    resize(350, 86);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 9, 6, 9);
    horizontalLayout->setSpacing(2);
    // The slide steps through widths below the buttons' margins.
    horizontalLayout->setSizeConstraint(QLayout::SetNoConstraint);
    toolButtonCloudDisk = makeButton(QStringLiteral("toolButtonCloudDisk"), QStringLiteral("login.png"), 68);
    toolButtonCamera = makeButton(QStringLiteral("toolButtonCamera"), QStringLiteral("camera_n.png"), 68);
    QIcon camera;
    camera.addFile(QStringLiteral(":/resources/images/main_toolbar/camera_n.png"), QSize(), QIcon::Normal, QIcon::Off);
    camera.addFile(QStringLiteral(":/resources/images/main_toolbar/camera_h.png"), QSize(), QIcon::Active, QIcon::On);
    toolButtonCamera->setIcon(camera);
    toolButtonTraining = makeButton(QStringLiteral("toolButtonTraining"), QStringLiteral("btn_training.png"), 68);
    toolButtonRecorder = makeButton(QStringLiteral("toolButtonRecorder"), QStringLiteral("btn_recorder.png"), 16777215);
    toolButtonMark = makeButton(QStringLiteral("toolButtonMark"), QStringLiteral("btn_mark.png"), 68);
    retranslateUI();

    WindowLook::setTranslucent(this);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    slideTimer = new QTimer(this);
    connect(slideTimer, &QTimer::timeout, this, &ExpandBar::onTimeout);
    fullWidth = width();
    closeWidth = width();
    openWidth = 0;
    realCameraPresent = [] { return Globals::hasRealCamera(); };

    // Runs before the start bar's own connection of this button: the bar is gone before the
    // main window grabs the screen for the annotation (400 ms after the click).
    connect(toolButtonMark, &TouchButton::clicked, this, [this] {
        isExpanded = false;
        QTimer::singleShot(kMarkCloseDelayMs, this, [this] { close(); });
    });
}

TouchButton *ExpandBar::makeButton(const QString &name, const QString &icon, int maxWidth)
{
    auto *button = new TouchButton(this);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setMinimumSize(0, 68);
    button->setMaximumSize(maxWidth, 68);
    button->setIcon(QIcon(QStringLiteral(":/resources/images/main_toolbar/") + icon));
    button->setIconSize(QSize(46, 46));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    horizontalLayout->addWidget(button);
    return button;
}

void ExpandBar::show()
{
    QWidget::show();
}

void ExpandBar::retranslateUI()
{
    toolButtonCloudDisk->setText(tr("Login"));
    toolButtonCamera->setText(tr("Camera"));
    toolButtonTraining->setText(tr("Training"));
    toolButtonRecorder->setText(tr("Recorder"));
    toolButtonMark->setText(tr("Mark"));
}

void ExpandBar::resetX()
{
    anchorX = x();
}

void ExpandBar::resetShowDirection(ExpandBar::Type_show_direction ty)
{
    showDirection = ty;
}

int ExpandBar::leftOffsetFor(int buttons)
{
    if (buttons < 2 || buttons > 5)
        return -1;
    return 90 + 12 * (buttons - 2);
}

void ExpandBar::updateButtons()
{
    toolButtonCamera->setVisible(realCameraPresent && realCameraPresent());
    toolButtonTraining->setVisible(Globals::getAppTraining() && !Globals::getTrainingIP().isEmpty());
    int shown = 0;
    for (TouchButton *button : findChildren<TouchButton *>()) {
        if (!button->isHidden())
            ++shown;
    }
    resize(shown * kButtonWidth, height());
    fullWidth = width();
    closeWidth = fullWidth;
    openWidth = 0;
    const int offset = leftOffsetFor(shown);
    if (offset >= 0)
        leftOffset = offset;
}

void ExpandBar::onShowExpandBar()
{
    if (slideTimer->isActive())
        return;
    updateButtons();
    slideTimer->start(kSlideIntervalMs);
    if (!isExpanded) {
        isExpanded = true;
        openWidth = 0;
    } else {
        isExpanded = false;
        closeWidth = fullWidth;
    }
}

void ExpandBar::onTimeout()
{
    const int y = this->y();
    const int h = height();
    if (showDirection != Show_left && showDirection != Show_right) {
        slideTimer->stop();
        return;
    }
    if (isExpanded) {
        if (showDirection == Show_right) {
            setGeometry(anchorX, y, openWidth, h);
            show();
        } else {
            const int x = this->x() - 2;
            setGeometry(x, y, openWidth, h);
            show();
            move(x - kStep, y);
        }
        openWidth += kStep;
        if (openWidth >= fullWidth)
            slideTimer->stop();
    } else {
        if (showDirection == Show_right) {
            setGeometry(x() - 2, y, closeWidth, h);
        } else {
            const int x = this->x() + 2;
            setGeometry(x, y, closeWidth, h);
            move(x + kStep, y);
        }
        closeWidth -= kStep;
        if (closeWidth <= 0) {
            slideTimer->stop();
            close();
        }
    }
    update();
}

void ExpandBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

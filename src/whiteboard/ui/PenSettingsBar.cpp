#include "PenSettingsBar.h"

#include "CentredChooser.h"
#include "CurrentPopup.h"
#include "PenIcons.h"
#include "PenWidthBar.h"
#include "ScreenGeometry.h"
#include "WindowLook.h"

#include "ui_PenSettingsBar.h"

PenSettingsBar::PenSettingsBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PenSettingsBar)
{
    ui->setupUi(this);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Icon buttons only, as on the first bar.
    WindowLook::setTranslucent(this, {this}, WindowLook::barFaceRadius);
    // A TouchButton turns a finger tap into one clicked(), so clicked alone runs each slot once.
    connect(ui->toolButtonColorYellow, &QToolButton::clicked, this, &PenSettingsBar::onButtonYellow);
    connect(ui->toolButtonColorBlue, &QToolButton::clicked, this, &PenSettingsBar::onButtonBlue);
    connect(ui->toolButtonColorGreen, &QToolButton::clicked, this, &PenSettingsBar::onButtonGreen);
    connect(ui->toolButtonColorWhite, &QToolButton::clicked, this, &PenSettingsBar::onButtonWhite);
    connect(ui->toolButtonColorMore, &QToolButton::clicked, this, &PenSettingsBar::onButtonMoreColor);
    connect(ui->toolButtonWidth1, &QToolButton::clicked, this, &PenSettingsBar::onWidth1);
    connect(ui->toolButtonWidth2, &QToolButton::clicked, this, &PenSettingsBar::onWidth2);
    connect(ui->toolButtonWidth3, &QToolButton::clicked, this, &PenSettingsBar::onWidth3);
    connect(ui->toolButtonWidth4, &QToolButton::clicked, this, &PenSettingsBar::onWidth4);
    connect(ui->toolButtonWidthMore, &QToolButton::clicked, this, &PenSettingsBar::onButtonMoreWidth);
    setColorScheme(BoardScheme);
}

PenSettingsBar::~PenSettingsBar()
{
    delete ui;
}

QColor PenSettingsBar::schemeColor(int scheme, int button)
{
    static const QColor colours[3][4] = {
        {Qt::yellow, Qt::white, Qt::green, QColor(QStringLiteral("#87CEEA"))},
        {Qt::white, Qt::green, Qt::red, Qt::black},
        {QColor(QStringLiteral("#87CEEA")), Qt::green, Qt::white, Qt::yellow},
    };
    if (scheme < 0 || scheme > 2 || button < 0 || button > 3)
        return QColor();
    return colours[scheme][button];
}

void PenSettingsBar::setColorScheme(int scheme)
{
    m_colorScheme = scheme;
    QToolButton *colourButtons[4] = {ui->toolButtonColorYellow, ui->toolButtonColorWhite, ui->toolButtonColorGreen,
                                     ui->toolButtonColorBlue};
    if (scheme >= 0 && scheme <= 2) {
        for (int i = 0; i < 4; ++i) {
            QPen p;
            p.setColor(schemeColor(scheme, i));
            colourButtons[i]->setIcon(PenIcons::penColorIcon(p));
        }
    }
    QToolButton *widthButtons[4] = {ui->toolButtonWidth1, ui->toolButtonWidth2, ui->toolButtonWidth3,
                                    ui->toolButtonWidth4};
    for (int i = 0; i < 4; ++i) {
        QPen p;
        p.setWidth(i + 1);
        widthButtons[i]->setIcon(PenIcons::penWidthIcon(p));
    }
}

void PenSettingsBar::setMoreButtonsHidden(bool hidden)
{
    ui->toolButtonColorMore->setHidden(hidden);
    ui->toolButtonWidthMore->setHidden(hidden);
}

void PenSettingsBar::retranslateUI()
{
    ui->retranslateUi(this);
}

void PenSettingsBar::chooseSchemeColor(int button)
{
    const QColor c = schemeColor(m_colorScheme, button);
    if (c.isValid())
        m_pen.setColor(c);
    emit penSettingsChanged(m_pen);
}

void PenSettingsBar::onButtonYellow()
{
    chooseSchemeColor(0);
}
void PenSettingsBar::onButtonWhite()
{
    chooseSchemeColor(1);
}
void PenSettingsBar::onButtonGreen()
{
    chooseSchemeColor(2);
}
void PenSettingsBar::onButtonBlue()
{
    chooseSchemeColor(3);
}

void PenSettingsBar::onButtonMoreColor()
{
    const QColor c = CentredChooser::colour(m_pen.color(), this, tr("Select brush color"));
    if (!c.isValid())
        return;
    m_pen.setColor(c);
    emit penSettingsChanged(m_pen);
}

void PenSettingsBar::chooseWidth(int w)
{
    m_pen.setWidth(w);
    emit penSettingsChanged(m_pen);
}

void PenSettingsBar::onWidth1()
{
    chooseWidth(1);
}
void PenSettingsBar::onWidth2()
{
    chooseWidth(2);
}
void PenSettingsBar::onWidth3()
{
    chooseWidth(3);
}
void PenSettingsBar::onWidth4()
{
    chooseWidth(4);
}
void PenSettingsBar::onPenWidthChanged(int w)
{
    chooseWidth(w);
}

void PenSettingsBar::onButtonMoreWidth()
{
    auto *bar = new PenWidthBar(nullptr);
    bar->setPenWidth(m_pen.width());
    connect(bar, &PenWidthBar::penWidthChanged, this, &PenSettingsBar::onPenWidthChanged);
    bar->show();
    bar->activateWindow();
    const QRect area = ScreenGeometry::primaryScreenAvailableGeometry();
    bar->move(area.center().x() - bar->width() / 2, area.center().y() - bar->height() / 2);
    setCurrentPopup(bar);
}

bool PenSettingsBar::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return QWidget::event(e);
    }
}

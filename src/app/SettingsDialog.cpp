#include "SettingsDialog.h"

#include "BarsOnTop.h"
#include "CentredChooser.h"
#include "Globals.h"
#include "IPAddrLineEdit.h"
#include "Settings.h"
#include "SingleInstanceApplication.h"
#include "VirtualKeyBoard.h"
#include "WindowLook.h"

#include "ui_SettingsDialog.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SettingsWidget)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowLook::setTranslucent(this);
    // Every dialog is released when it closes: the menus make a new one at each "Settings".
    setAttribute(Qt::WA_DeleteOnClose);

    ui->comboBoxLanguages->clear();
    ui->comboBoxLanguages->insertItem(0, QStringLiteral("English"));
    ui->comboBoxLanguages->insertItem(1, QStringLiteral("简体中文"));
    // The style sheet's item rules apply to the list only through a styled delegate.
    ui->comboBoxLanguages->setItemDelegate(new QStyledItemDelegate(this));

    m_keyboard = new VirtualKeyBoard(nullptr);
    m_keyboard->targetLineEdit = ui->widgetIPLineEdit->firstLineEdit();
    ui->widgetIPLineEdit->hide();
    loadSettings();

    if (auto *app = qobject_cast<SingleInstanceApplication *>(QCoreApplication::instance()))
        connect(app, &SingleInstanceApplication::languageChanged, this, &SettingsDialog::retranslateUI);
    connect(ui->pushButtonSure, &QPushButton::clicked, this, &SettingsDialog::onSureBtnClicked);
    connect(ui->comboBoxLanguages, QOverload<int>::of(&QComboBox::activated), this,
            &SettingsDialog::onComboBoxLanguageActivated);
    connect(ui->toolButtonBrowse, &QToolButton::clicked, this, &SettingsDialog::onButtonBrowse);
    connect(ui->checkBoxSelfStarting, &QCheckBox::stateChanged, this, &SettingsDialog::onSelfStartingBoxStateChanged);
    connect(ui->checkBoxTraining, &QCheckBox::stateChanged, this, &SettingsDialog::onTrainingBoxStateChanged);
    connect(ui->checkBoxStudent, &QCheckBox::stateChanged, this, &SettingsDialog::onStudentsBoxStateChanged);
    connect(ui->toolButtonVirtualKeyBoard, &QToolButton::clicked, this, &SettingsDialog::onButtonVirtualKeyboard);
    connect(ui->widgetIPLineEdit, &IPAddrLineEdit::focusChange, this, &SettingsDialog::onFieldFocused);
    connect(ui->toolButtonClose, &QToolButton::clicked, this, &QWidget::close);

    ui->toolButtonBrowse->hide();
    ui->lineEditFileSaveTo->hide();
    ui->label_2->hide();
    // Placed here: a dialog's own placement leaves room for a frame it does not have.
    WindowLook::centreOnScreen(this);
}

SettingsDialog::~SettingsDialog()
{
    // The keyboard types into this dialog's fields: it does not outlive them.
    delete m_keyboard.data();
    delete ui;
}

VirtualKeyBoard *SettingsDialog::virtualKeyBoard() const
{
    return m_keyboard.data();
}

void SettingsDialog::retranslateUI()
{
    ui->retranslateUi(this);
}

void SettingsDialog::onSureBtnClicked()
{
    if (ui->checkBoxTraining->isChecked()) {
        if (saveTrainingIP())
            close();
    } else {
        close();
    }
    if (m_keyboard && !m_keyboard->isHidden())
        m_keyboard->close();
    emit clickedSureBtn();
}

void SettingsDialog::onComboBoxLanguageActivated(int index)
{
    if (index == 0)
        Globals::loadEnglish();
    else if (index == 1)
        Globals::loadChinese();
}

void SettingsDialog::onButtonBrowse()
{
    const QString dir = CentredChooser::existingDirectory(nullptr, QString(), QString());
    if (dir.isEmpty())
        return;
    Settings().setSaveFileDirPath(dir);
    ui->lineEditFileSaveTo->setText(dir);
}

void SettingsDialog::onSelfStartingBoxStateChanged(int state)
{
    if (state == Qt::Checked)
        Globals::setAutoStart(true);
    else if (state == Qt::Unchecked)
        Globals::setAutoStart(false);
}

void SettingsDialog::onTrainingBoxStateChanged(int state)
{
    const bool on = state == Qt::Checked;
    setTrainingRowVisible(on);
    Globals::storeAppTraining(on);
}

void SettingsDialog::onStudentsBoxStateChanged(int state)
{
    Globals::storeAppStudents(state == Qt::Checked);
}

void SettingsDialog::loadSettings()
{
    ui->comboBoxLanguages->setCurrentIndex(Globals::currentLanguage == QLocale::Chinese ? 1 : 0);
    ui->lineEditFileSaveTo->setText(Settings().saveFileDirPath());
    ui->checkBoxSelfStarting->setChecked(Globals::getAppSelfStarting());
    const bool training = Globals::getAppTraining();
    ui->checkBoxTraining->setChecked(training);
    setTrainingRowVisible(training);
    ui->checkBoxStudent->setChecked(Globals::getAppStudents());
    setTrainingIP();
}

bool SettingsDialog::saveTrainingIP()
{
    // Only a whole, valid address is stored; anything else is marked on the four fields.
    const QString ip = ui->widgetIPLineEdit->text();
    if (ip.isEmpty() || !Globals::storeTrainingIP(ip)) {
        ui->widgetIPLineEdit->setStyleSheet(QStringLiteral(".IPLineEdit{border: 1px solid #FF0000;}"));
        return false;
    }
    ui->widgetIPLineEdit->setStyleSheet(QString());
    return true;
}

void SettingsDialog::setTrainingIP()
{
    ui->widgetIPLineEdit->setText(Globals::getTrainingIP());
}

void SettingsDialog::onButtonVirtualKeyboard()
{
    if (m_keyboard->isVisible()) {
        m_keyboard->close();
        return;
    }
    m_keyboard->show();
    const QRect s = Globals::primaryScreenGeometry();
    // Just below the dialog, wholly on the screen and clear of the bars kept on top: the
    // dialog makes room by moving up.
    const QSize size = m_keyboard->frameGeometry().size();
    QRect keys(QPoint(s.width() / 2 - m_keyboard->width() / 2, qMin(geometry().bottom(), s.bottom() + 1 - size.height())),
               size);
    keys.moveTopLeft(BarsOnTop::clearOf(keys, s));
    if (geometry().bottom() > keys.top())
        move(x(), qMax(s.top(), y() - (geometry().bottom() - keys.top())));
    m_keyboard->move(keys.topLeft());
}

void SettingsDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_lastGlobalPos = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void SettingsDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QDialog::mouseReleaseEvent(event);
}

void SettingsDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed) {
        const QPoint n = pos() + (event->globalPos() - m_lastGlobalPos);
        if (Globals::primaryScreenAvailableGeometry().contains(QRect(n, size())))
            move(n);
    }
    m_lastGlobalPos = event->globalPos();
    QDialog::mouseMoveEvent(event);
}

void SettingsDialog::paintEvent(QPaintEvent *event)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    p.end();
    QDialog::paintEvent(event);
}

void SettingsDialog::hideEvent(QHideEvent *event)
{
    // The keyboard belongs to the dialog's fields: it goes away with the dialog.
    if (m_keyboard && !m_keyboard->isHidden())
        m_keyboard->close();
    QDialog::hideEvent(event);
}

void SettingsDialog::setTrainingRowVisible(bool visible)
{
    ui->widgetIPLineEdit->setVisible(visible);
    ui->toolButtonVirtualKeyBoard->setVisible(visible);
    ui->labelTip->setVisible(visible);
    ui->checkBoxStudent->setVisible(visible);
}

void SettingsDialog::onFieldFocused(QLineEdit *field)
{
    field->activateWindow();
    m_keyboard->targetLineEdit = field;
}

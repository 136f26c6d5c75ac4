#include "VirtualKeyBoard.h"

#include "ui_VirtualKeyBoard.h"

#include <QToolButton>

VirtualKeyBoard::VirtualKeyBoard(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VirtualKeyBoard)
{
    ui->setupUi(this);
    setWindowTitle(tr("Virtual keyboard"));
    setWindowFlags(Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    const QList<QToolButton *> keys = findChildren<QToolButton *>();
    for (QToolButton *key : keys)
        connect(key, SIGNAL(clicked()), this, SLOT(onClicked()));
    // Qt reads the double colons below as the hover, pressed and checked states.
    setStyleSheet(QStringLiteral(
        "VirtualKeyBoard { background: rgb(26, 26, 26); }"
        "QToolButton { border: none; background: rgb(51, 51, 51); color: rgb(250, 250, 250); font-size: 20px; "
        "font-weight: bold; }"
        "QToolButton::hover { background: rgb(80, 80, 80); color: rgb(250, 250, 250); }"
        "QToolButton::pressed { background: rgb(250, 250, 250); color: rgb(51, 51, 51); }"
        "QToolButton::checked { background: rgb(0, 0, 250); color: rgb(250, 250, 250); }"));
}

VirtualKeyBoard::~VirtualKeyBoard()
{
    delete ui;
}

void VirtualKeyBoard::onClicked()
{
    auto *key = qobject_cast<QToolButton *>(sender());
    if (!key)
        return;
    if (key == ui->toolButton_shift) {
        onShift();
    } else if (key == ui->toolButton_caps) {
        onCaps();
    } else if (key == ui->toolButton_shift2) {
        onShift1();
    } else if (key == ui->toolButton_backspace) {
        if (targetLineEdit) {
            const QString text = targetLineEdit->text();
            targetLineEdit->setText(text.left(text.size() - 1));
        }
    } else if (key == ui->toolButton_space) {
        if (targetLineEdit)
            targetLineEdit->insert(QStringLiteral(" "));
    } else if (key == ui->toolButton_num7) {
        // The shifted label is "&&", a single ampersand on screen.
        if (targetLineEdit)
            targetLineEdit->insert(ui->toolButton_shift->isChecked() ? QStringLiteral("&") : QStringLiteral("7"));
    } else {
        // Esc, Tab, Enter, Fn, Ctrl, Win and Alt type nothing.
        const QString label = key->text();
        if (label.size() > 1 || !targetLineEdit)
            return;
        targetLineEdit->insert(label);
    }
}

void VirtualKeyBoard::CheckShiftCapsKeyState()
{
    const bool shift = ui->toolButton_shift->isChecked();
    const bool caps = ui->toolButton_caps->isChecked();
    if (shift != caps)
        setLettersToUpperCase();
    else
        setLettersToLowerCase();
    if (shift)
        setSymbolToUpperCase();
    else
        setSymbolToLowerCase();
}

void VirtualKeyBoard::onShift()
{
    CheckShiftCapsKeyState();
    ui->toolButton_shift2->setChecked(ui->toolButton_shift->isChecked());
}

void VirtualKeyBoard::onShift1()
{
    ui->toolButton_shift->setChecked(ui->toolButton_shift2->isChecked());
    CheckShiftCapsKeyState();
}

void VirtualKeyBoard::onCaps()
{
    CheckShiftCapsKeyState();
}

void VirtualKeyBoard::setSymbolToUpperCase()
{
    ui->toolButton_dot->setText(tr("~"));
    ui->toolButton_num1->setText(tr("!"));
    ui->toolButton_num2->setText(tr("@"));
    ui->toolButton_num3->setText(tr("#"));
    ui->toolButton_num4->setText(tr("$"));
    ui->toolButton_num5->setText(tr("%"));
    ui->toolButton_num6->setText(tr("^"));
    ui->toolButton_num7->setText(tr("&&"));
    ui->toolButton_num8->setText(tr("*"));
    ui->toolButton_num9->setText(tr("("));
    ui->toolButton_num0->setText(tr(")"));
    ui->toolButton_dash->setText(tr("_"));
    ui->toolButton_dd->setText(tr("+"));
    ui->toolButton_leftkh->setText(tr("{"));
    ui->toolButton_rightkh->setText(tr("}"));
    ui->toolButton_fxg->setText(tr("|"));
    ui->toolButton_fh->setText(tr(":"));
    ui->toolButton_dyh->setText(tr("\""));
    ui->toolButton_dh->setText(tr("<"));
    ui->toolButton_jh->setText(tr(">"));
    ui->toolButton_xg->setText(tr("?"));
}

void VirtualKeyBoard::setSymbolToLowerCase()
{
    ui->toolButton_dot->setText(tr("`"));
    ui->toolButton_num1->setText(tr("1"));
    ui->toolButton_num2->setText(tr("2"));
    ui->toolButton_num3->setText(tr("3"));
    ui->toolButton_num4->setText(tr("4"));
    ui->toolButton_num5->setText(tr("5"));
    ui->toolButton_num6->setText(tr("6"));
    ui->toolButton_num7->setText(tr("7"));
    ui->toolButton_num8->setText(tr("8"));
    ui->toolButton_num9->setText(tr("9"));
    ui->toolButton_num0->setText(tr("0"));
    ui->toolButton_dash->setText(tr("-"));
    ui->toolButton_dd->setText(tr("="));
    ui->toolButton_leftkh->setText(tr("["));
    ui->toolButton_rightkh->setText(tr("]"));
    ui->toolButton_fxg->setText(tr("\\"));
    ui->toolButton_fh->setText(tr(";"));
    ui->toolButton_dyh->setText(tr("'"));
    ui->toolButton_dh->setText(tr(","));
    ui->toolButton_jh->setText(tr("."));
    ui->toolButton_xg->setText(tr("/"));
}

void VirtualKeyBoard::setLettersToLowerCase()
{
    setLetterLabels(false);
}

void VirtualKeyBoard::setLettersToUpperCase()
{
    setLetterLabels(true);
}

void VirtualKeyBoard::setLetterLabels(bool upper)
{
    for (char c = 'a'; c <= 'z'; ++c) {
        auto *key = findChild<QToolButton *>(QStringLiteral("toolButton_") + QLatin1Char(c));
        if (!key)
            continue;
        const char label[2] = {upper ? char(c - 'a' + 'A') : c, '\0'};
        key->setText(tr(label));
    }
}

#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace Ui {
class VirtualKeyBoard;
}

// On-screen US keyboard that types straight into one line edit, the target, which the
// owner sets. Shift and Caps are toggles that relabel the keys. Closing only hides it.
class VirtualKeyBoard : public QWidget
{
    Q_OBJECT
public:
    explicit VirtualKeyBoard(QWidget *parent = nullptr);
    ~VirtualKeyBoard() override;

    // The field the keys type into; not owned. Null when unset or when the field is gone.
    QPointer<QLineEdit> targetLineEdit;

private slots:
    void onClicked();
    void CheckShiftCapsKeyState();
    void onShift();
    void onShift1();
    void onCaps();
    void setSymbolToUpperCase();
    void setSymbolToLowerCase();
    void setLettersToLowerCase();
    void setLettersToUpperCase();

private:
    void setLetterLabels(bool upper);

    Ui::VirtualKeyBoard *ui;
};

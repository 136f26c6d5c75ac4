#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

class QLineEdit;
class VirtualKeyBoard;

namespace Ui {
class SettingsWidget;
}

// The settings window: language, start with the log-in, the classroom training options and
// the device address. Choices are stored when a control changes, the address on "Sure".
// Closing the dialog releases it and its on-screen keyboard.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // The on-screen keyboard of the address fields; it goes with the dialog.
    VirtualKeyBoard *virtualKeyBoard() const;

signals:
    void clickedSureBtn();

public slots:
    void retranslateUI();
    void onSureBtnClicked();
    void onComboBoxLanguageActivated(int index);
    void onButtonBrowse();
    void onSelfStartingBoxStateChanged(int state);
    void onTrainingBoxStateChanged(int state);
    void onStudentsBoxStateChanged(int state);
    void loadSettings();
    bool saveTrainingIP();
    void setTrainingIP();
    void onButtonVirtualKeyboard();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setTrainingRowVisible(bool visible);
    void onFieldFocused(QLineEdit *field);

    Ui::SettingsWidget *ui;
    bool m_pressed = false;
    QPoint m_lastGlobalPos;
    // Parentless so that it stays a window of its own; deleted with the dialog.
    QPointer<VirtualKeyBoard> m_keyboard;
};

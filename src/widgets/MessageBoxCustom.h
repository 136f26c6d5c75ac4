#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class MessageBoxCustom;
}

// The program's modal message box: title, optional subject line, message and one or two
// buttons. Used through the two static functions, which answer which button closed it.
class MessageBoxCustom : public QDialog
{
    Q_OBJECT
public:
    // Answer of showMessage / showSubjectMessage.
    enum Result { ResultOk = 0, ResultCancel = 1, ResultClosed = -1 };
    // Which button is drawn filled; any other value draws both outlined.
    enum PrimaryButton { PrimaryOk = 0, PrimaryCancel = 1 };

    explicit MessageBoxCustom(QWidget *parent = nullptr);
    ~MessageBoxCustom() override;

    // Shows the whole message in the message label: wrapped, in a smaller font when needed.
    void setElidedMessage(const QString &text, Qt::Alignment alignment);

    static int showMessage(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                           const QString &cancelText, int primaryButton);
    static int showSubjectMessage(QWidget *parent, const QString &title, const QString &subject,
                                  Qt::Alignment subjectAlignment, const QString &message,
                                  Qt::Alignment messageAlignment, const QString &okText, const QString &cancelText,
                                  int primaryButton);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btn_close_clicked();
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

private:
    void fitSubject();
    void setButtons(const QString &okText, const QString &cancelText, int primaryButton);
    // exec() with the box kept above the program's other windows; returns the answer.
    int runModal();

    Ui::MessageBoxCustom *ui;
    QString filledButtonStyle;
    QString outlinedButtonStyle;
    // Which button closed the box; a box closed any other way answers ResultClosed.
    int result = ResultClosed;
    bool m_raisePending = false;
};

#include "MessageBoxCustom.h"

#include "ui_MessageBoxCustom.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>

MessageBoxCustom::MessageBoxCustom(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MessageBoxCustom)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral(
        "#MessageBoxCustom{border-image: url(:/resources/images/others/msgbox_bg.png);}"
        "QLabel#label_title{font-size:20px; font-family:Microsoft YaHei; color:rgba(140, 140, 140, 1);}"
        "QLabel#label_subject{font-size:32px; font-family:Microsoft YaHei; color:rgba(105, 105, 105, 1);}"
        "QLabel#label_info{font-size:25px; font-family:Microsoft YaHei; color:rgba(140, 140, 140, 1);}"));
    ui->label_info->setWordWrap(true);
    filledButtonStyle =
        QStringLiteral("border-radius:5px; background:rgba(50, 150, 250, 1); font-size:26px; color: white;");
    outlinedButtonStyle = QStringLiteral(
        "border-radius:5px; border:1px solid rgba(50, 150, 250, 1); font-size:26px; color: rgba(50, 150, 250, 1); "
        "background:rgba(255, 255, 255, 1);");
    ui->btn_ok->setFocusPolicy(Qt::NoFocus);
    ui->btn_close->setFocusPolicy(Qt::NoFocus);
    ui->btn_cancel->setFocusPolicy(Qt::NoFocus);
}

MessageBoxCustom::~MessageBoxCustom()
{
    delete ui;
}

void MessageBoxCustom::keyPressEvent(QKeyEvent *e)
{
    // Keys neither close the box nor press a button.
    Q_UNUSED(e)
}

void MessageBoxCustom::paintEvent(QPaintEvent *e)
{
    Q_UNUSED(e)
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

void MessageBoxCustom::on_btn_close_clicked()
{
    result = ResultClosed;
    reject();
}

void MessageBoxCustom::on_btn_ok_clicked()
{
    result = ResultOk;
    accept();
}

void MessageBoxCustom::on_btn_cancel_clicked()
{
    result = ResultCancel;
    reject();
}

void MessageBoxCustom::setElidedMessage(const QString &text, Qt::Alignment alignment)
{
    // The style sheet's font is only known once the label is polished.
    ui->label_info->ensurePolished();
    const QFontMetrics fm(ui->label_info->font());
    ui->label_info->setText(fm.elidedText(text, Qt::ElideLeft, 2 * ui->label_info->width()));
    ui->label_info->setAlignment(alignment);
}

void MessageBoxCustom::setButtons(const QString &okText, const QString &cancelText, int primaryButton)
{
    ui->btn_ok->setText(okText);
    ui->btn_ok->setStyleSheet(primaryButton == PrimaryOk ? filledButtonStyle : outlinedButtonStyle);
    ui->btn_cancel->setStyleSheet(primaryButton == PrimaryCancel ? filledButtonStyle : outlinedButtonStyle);
    ui->btn_cancel->setText(cancelText);
    ui->btn_cancel->setVisible(!cancelText.isEmpty());
    ui->btn_ok->show();
}

int MessageBoxCustom::showMessage(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                                  const QString &cancelText, int primaryButton)
{
    MessageBoxCustom box(parent);
    box.ui->label_title->setText(title);
    box.setElidedMessage(message, Qt::AlignLeft);
    box.setButtons(okText, cancelText, primaryButton);
    box.ui->label_subject->hide();
    box.ui->label_info->setGeometry(100, 165, 521, 200);
    box.exec();
    return box.result;
}

int MessageBoxCustom::showSubjectMessage(QWidget *parent, const QString &title, const QString &subject,
                                         Qt::Alignment subjectAlignment, const QString &message,
                                         Qt::Alignment messageAlignment, const QString &okText,
                                         const QString &cancelText, int primaryButton)
{
    MessageBoxCustom box(parent);
    box.ui->label_title->setText(title);
    box.ui->label_subject->setAlignment(subjectAlignment);
    box.ui->label_subject->setText(subject);
    box.fitSubject();
    box.setElidedMessage(message, messageAlignment);
    box.setButtons(okText, cancelText, primaryButton);
    box.exec();
    return box.result;
}

void MessageBoxCustom::fitSubject()
{
    // A long subject (a translation, say) gets a smaller font rather than being cut off.
    QLabel *label = ui->label_subject;
    label->ensurePolished();
    QFont font = label->font();
    int px = font.pixelSize() > 0 ? font.pixelSize() : 32;
    const int largest = px;
    font.setPixelSize(px);
    while (px > 16 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
        --px;
        font.setPixelSize(px);
    }
    if (px < largest)
        label->setStyleSheet(QStringLiteral("font-size:%1px;").arg(px));
}

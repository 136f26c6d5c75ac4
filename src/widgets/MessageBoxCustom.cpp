#include "MessageBoxCustom.h"

#include "WindowLook.h"
#include "WindowStacking.h"

#include "ui_MessageBoxCustom.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QTimer>

namespace {
const int kSmallestMessagePx = 12;
const int kSmallestSubjectPx = 16;

// The lines of text laid out at width in font, broken at word boundaries and, inside a word
// longer than a line (a path), anywhere. Returns false when they need more than height.
bool layOutLines(const QString &text, const QFont &font, int width, int height, QStringList *lines)
{
    const QFontMetrics fm(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int used = 0;
    lines->clear();
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines->append(paragraph.mid(line.textStart(), line.textLength()));
            used += fm.lineSpacing();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines->append(QString());
            used += fm.lineSpacing();
        }
    }
    return used <= height;
}
} // namespace

MessageBoxCustom::MessageBoxCustom(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MessageBoxCustom)
{
    ui->setupUi(this);
    // Bypassing the window manager: a managed window cannot rise above the bars, which are
    // windows of that kind.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    WindowLook::setTranslucent(this);
    setStyleSheet(QStringLiteral(
        "#MessageBoxCustom{border-image: url(:/resources/images/others/msgbox_bg.png);}"
        "QLabel#label_title{font-size:20px; font-family:Microsoft YaHei; color:rgba(140, 140, 140, 1);}"
        "QLabel#label_subject{font-size:32px; font-family:Microsoft YaHei; color:rgba(105, 105, 105, 1);}"
        "QLabel#label_info{font-size:25px; font-family:Microsoft YaHei; color:rgba(140, 140, 140, 1);}"));
    ui->label_info->setWordWrap(true);
    // Texts come from callers (paths, answers of servers): never read as markup.
    ui->label_info->setTextFormat(Qt::PlainText);
    ui->label_subject->setTextFormat(Qt::PlainText);
    filledButtonStyle =
        QStringLiteral("border-radius:5px; background:rgba(50, 150, 250, 1); font-size:26px; color: white;");
    outlinedButtonStyle = QStringLiteral(
        "border-radius:5px; border:1px solid rgba(50, 150, 250, 1); font-size:26px; color: rgba(50, 150, 250, 1); "
        "background:rgba(255, 255, 255, 1);");
    ui->btn_ok->setFocusPolicy(Qt::NoFocus);
    ui->btn_close->setFocusPolicy(Qt::NoFocus);
    ui->btn_cancel->setFocusPolicy(Qt::NoFocus);
    // Placed here: a dialog's own placement leaves room for a frame it does not have.
    WindowLook::centreOnScreen(this);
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
    // The whole message: wrapped (a word longer than the line anywhere), in a smaller font when
    // the label's lines do not hold it. Only a text too long even for the smallest font loses
    // its end, never its beginning.
    QLabel *label = ui->label_info;
    label->ensurePolished();
    QFont font = label->font();
    const int largest = font.pixelSize() > 0 ? font.pixelSize() : 25;
    int px = largest;
    QStringList lines;
    for (;; --px) {
        font.setPixelSize(px);
        if (layOutLines(text, font, label->width(), label->height(), &lines) || px <= kSmallestMessagePx)
            break;
    }
    const QFontMetrics fm(font);
    const int fitting = qMax(1, label->height() / fm.lineSpacing());
    if (lines.size() > fitting) {
        lines = lines.mid(0, fitting);
        lines.last() = fm.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, label->width());
    }
    if (px < largest)
        label->setStyleSheet(QStringLiteral("font-size:%1px;").arg(px));
    label->setText(lines.join(QLatin1Char('\n')));
    label->setAlignment(alignment);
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
    // Also the window's name (window lists, the X server's record of it).
    box.setWindowTitle(title);
    box.setButtons(okText, cancelText, primaryButton);
    box.ui->label_subject->hide();
    // The message takes the subject's place: it is fitted to that larger label.
    box.ui->label_info->setGeometry(100, 165, 521, 200);
    box.setElidedMessage(message, Qt::AlignLeft);
    return box.runModal();
}

int MessageBoxCustom::showSubjectMessage(QWidget *parent, const QString &title, const QString &subject,
                                         Qt::Alignment subjectAlignment, const QString &message,
                                         Qt::Alignment messageAlignment, const QString &okText,
                                         const QString &cancelText, int primaryButton)
{
    MessageBoxCustom box(parent);
    box.ui->label_title->setText(title);
    // Also the window's name (window lists, the X server's record of it).
    box.setWindowTitle(title);
    box.ui->label_subject->setAlignment(subjectAlignment);
    box.ui->label_subject->setText(subject);
    box.fitSubject();
    box.setElidedMessage(message, messageAlignment);
    box.setButtons(okText, cancelText, primaryButton);
    return box.runModal();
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
    while (px > kSmallestSubjectPx && QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
        --px;
        font.setPixelSize(px);
    }
    if (px < largest)
        label->setStyleSheet(QStringLiteral("font-size:%1px;").arg(px));
}

int MessageBoxCustom::runModal()
{
    // While the box is open it stays above every other window of the program: a bar shown or
    // raised meanwhile (their keep-on-top timers) goes below it again.
    qApp->installEventFilter(this);
    exec();
    qApp->removeEventFilter(this);
    return result;
}

bool MessageBoxCustom::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) && watched != this &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() && isVisible() &&
        QApplication::activeModalWidget() == this && !m_raisePending) {
        // After the other window's own show or raise has gone to the window system.
        m_raisePending = true;
        QTimer::singleShot(0, this, [this] {
            m_raisePending = false;
            if (isVisible()) {
                raise();
                WindowStacking::sendNow();
            }
        });
    }
    return QDialog::eventFilter(watched, event);
}

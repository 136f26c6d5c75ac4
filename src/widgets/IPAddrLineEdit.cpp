#include "IPAddrLineEdit.h"

#include "ui_IPAddrLineEdit.h"

namespace {
bool isDigitsOnly(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The text read as a decimal number is above 255. A string of digits too long for an int
// is above 255 as well; any other text that does not read as a number counts as 0.
bool isAboveOctet(const QString &t)
{
    bool ok = false;
    const int value = t.toInt(&ok);
    if (ok)
        return value > 255;
    return isDigitsOnly(t);
}

// The longest leading part of a digit string that is at most 255, as removing the last
// digit again and again would leave it.
QString octetPrefix(const QString &digits)
{
    int n = 0;
    int value = 0;
    while (n < digits.size()) {
        const int next = value * 10 + (digits.at(n).unicode() - '0');
        if (next > 255)
            break;
        value = next;
        ++n;
    }
    return digits.left(n);
}
} // namespace

IPAddrLineEdit::IPAddrLineEdit(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::IPAddrLineEdit)
{
    ui->setupUi(this);
    fields[0] = ui->lineEditAddr1;
    fields[1] = ui->lineEditAddr2;
    fields[2] = ui->lineEditAddr3;
    fields[3] = ui->lineEditAddr4;
    ui->lineEditAddr1->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 4; ++i) {
        connect(
            fields[i], &QLineEdit::textChanged, this, [this, i](const QString &t) { applyInputRule(i, t); },
            Qt::DirectConnection);
    }
    for (IPLineEdit *field : {ui->lineEditAddr1, ui->lineEditAddr2, ui->lineEditAddr3, ui->lineEditAddr4}) {
        connect(field, &IPLineEdit::focusIn, this, [this](QLineEdit *f) {
            if (m_autoAdvancedTo < 0 || f != fields[m_autoAdvancedTo])
                m_autoAdvancedTo = -1;
            emit focusChange(f);
        });
    }
}

IPAddrLineEdit::~IPAddrLineEdit()
{
    delete ui;
}

QString IPAddrLineEdit::text() const
{
    QStringList parts;
    for (const QLineEdit *field : fields) {
        if (field->text().isEmpty())
            return QString();
        parts << field->text();
    }
    return parts.join(QLatin1Char('.'));
}

void IPAddrLineEdit::setText(const QString &ip)
{
    if (ip.isEmpty())
        return;
    const QStringList parts = ip.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return;
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(parts.at(i));
}

QLineEdit *IPAddrLineEdit::firstLineEdit() const
{
    return ui->lineEditAddr1;
}

void IPAddrLineEdit::focusNext(int index)
{
    if (index < 3) {
        fields[index + 1]->setFocus(Qt::OtherFocusReason);
        emit focusChange(fields[index + 1]);
    } else {
        // Past the last field the focus leaves the fields; the keyboard keeps its target.
        ui->label->setFocus(Qt::OtherFocusReason);
    }
}

void IPAddrLineEdit::focusPrevious(int index)
{
    fields[index - 1]->setFocus(Qt::OtherFocusReason);
    emit focusChange(fields[index - 1]);
}

void IPAddrLineEdit::setFieldText(QLineEdit *field, const QString &text)
{
    const bool wasTrimming = m_trimming;
    m_trimming = true;
    field->setText(text);
    m_trimming = wasTrimming;
}

// Runs for every change of a field's text, also inside the setText calls it makes itself.
void IPAddrLineEdit::applyInputRule(int index, const QString &t)
{
    QLineEdit *field = fields[index];
    if (!m_trimming) {
        // A dot right after the automatic move closes the octet just finished: drop it.
        if (index == m_autoAdvancedTo && t == QLatin1String(".")) {
            setFieldText(field, QString());
            return;
        }
        m_autoAdvancedTo = -1;
    }
    if (!t.isEmpty()) {
        const QChar last = t.at(t.size() - 1);
        if (last < QLatin1Char('0') || last > QLatin1Char('9'))
            setFieldText(field, t.left(t.size() - 1));
        if (isAboveOctet(t))
            setFieldText(field, isDigitsOnly(t) ? octetPrefix(t) : t.left(t.size() - 1));
    }
    if (field->text().size() >= 3) {
        focusNext(index);
        if (index < 3)
            m_autoAdvancedTo = index + 1;
    } else if (index > 0 && t.isEmpty() && !m_trimming) {
        // Emptied by the user; removing a refused character is no emptying.
        focusPrevious(index);
    }
    if (t.endsWith(QLatin1Char('.'))) {
        focusNext(index);
        setFieldText(field, t.left(t.size() - 1));
    }
}

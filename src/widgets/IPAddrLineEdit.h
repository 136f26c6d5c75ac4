#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace Ui {
class IPAddrLineEdit;
}

// Four-field IPv4 address editor. Each field takes digits only, up to 255; three digits
// or a typed dot move on to the next field, emptying a field moves back to the previous
// one. focusChange names the field that gets the focus, for the on-screen keyboard.
class IPAddrLineEdit : public QWidget
{
    Q_OBJECT
public:
    explicit IPAddrLineEdit(QWidget *parent = nullptr);
    ~IPAddrLineEdit() override;

    // The dotted address; empty unless all four fields are filled.
    QString text() const;
    // Fills the fields from a four-part dotted address; anything else changes nothing.
    void setText(const QString &ip);
    QLineEdit *firstLineEdit() const;

signals:
    void focusChange(QLineEdit *field);

private:
    void applyInputRule(int index, const QString &t);
    void focusNext(int index);
    void focusPrevious(int index);
    // setText made by the input rule itself.
    void setFieldText(QLineEdit *field, const QString &text);

    Ui::IPAddrLineEdit *ui;
    QLineEdit *fields[4];
    // Inside a setText of the input rule.
    bool m_trimming = false;
    // The field the focus just moved to after three digits, until anything else happens.
    int m_autoAdvancedTo = -1;
};

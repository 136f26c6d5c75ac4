#pragma once

#include <QLineEdit>

// One octet field of the address editor; tells when it receives the focus so that the
// on-screen keyboard can follow it.
class IPLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit IPLineEdit(QWidget *parent = nullptr);

signals:
    void focusIn(QLineEdit *field);

protected:
    void focusInEvent(QFocusEvent *e) override;
};

#include "IPLineEdit.h"

IPLineEdit::IPLineEdit(QWidget *parent)
    : QLineEdit(parent)
{}

void IPLineEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit focusIn(this);
}

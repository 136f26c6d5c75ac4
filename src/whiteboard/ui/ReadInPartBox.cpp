#include "ReadInPartBox.h"

#include "BoardView.h"
#include "MessageBoxCustom.h"

void ReadInPartBox::tell(const QStringList &pages)
{
    MessageBoxCustom::showSubjectMessage(
        nullptr, BoardView::tr("Open board"), BoardView::tr("Shown in part"), Qt::AlignCenter,
        BoardView::tr("Pages shown in part: %1. They hold more than the board can open at once, or something this "
                      "version cannot read. To keep their files whole, what you change on them is not saved.")
            .arg(pages.join(QStringLiteral(", "))),
        Qt::AlignHCenter | Qt::AlignTop, BoardView::tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
}

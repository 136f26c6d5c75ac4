#include "ReadInPartBox.h"

#include "BoardView.h"
#include "MessageBoxCustom.h"

void ReadInPartBox::tell(const Pages &pages)
{
    const QString separator = BoardView::tr(", ", "Between the names of pages.");
    QStringList paragraphs;
    if (!pages.kept.isEmpty()) {
        paragraphs << BoardView::tr("Pages shown in part: %1. They hold something this version cannot show: it stays "
                                    "in their files as it is, and what you change on them is saved with it.")
                          .arg(pages.kept.join(separator));
    }
    if (!pages.beside.isEmpty()) {
        QStringList pagesKept;
        QStringList pagesBeside;
        for (const auto &page : pages.beside) {
            pagesKept << page.first;
            pagesBeside << page.second;
        }
        paragraphs << BoardView::tr("Pages %1 hold more than the board can open at once: their files stay as they "
                                    "are, and what you draw on them is saved as a page of its own after each: %2.")
                          .arg(pagesKept.join(separator), pagesBeside.join(separator));
    }
    if (!pages.cloud.isEmpty()) {
        paragraphs << BoardView::tr("Pages shown in part: %1. They hold something this version cannot show, so they "
                                    "stay in the cloud as they are: what you change on them is saved as a new page of "
                                    "the same day, on this computer and in the cloud.")
                          .arg(pages.cloud.join(separator));
    }
    MessageBoxCustom::showSubjectMessage(nullptr, BoardView::tr("Open board"), BoardView::tr("Shown in part"),
                                         Qt::AlignCenter, paragraphs.join(QLatin1Char('\n')),
                                         Qt::AlignHCenter | Qt::AlignTop, BoardView::tr("Got it"), QString(),
                                         MessageBoxCustom::PrimaryOk);
}

void ReadInPartBox::tellCloud(const QStringList &pages)
{
    Pages shown;
    shown.cloud = pages;
    tell(shown);
}

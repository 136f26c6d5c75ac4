#include "HeldWorkBoxes.h"

#include "MessageBoxCustom.h"
#include "SaveFailureText.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

namespace {

QString listOf(const QStringList &names)
{
    return names.join(HeldWorkBoxes::tr(", ", "Between the names of held work."));
}

QString pageText(const QString &name)
{
    return HeldWorkBoxes::tr("page %1").arg(name);
}

QString pageListText(const QString &day)
{
    return HeldWorkBoxes::tr("the page list of %1")
        .arg(QDate::fromString(day.left(8), QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

QString HeldWorkBoxes::quitMessage(const QList<HeldSaves::Work> &work, const QString &place)
{
    QStringList held;
    for (const HeldSaves::Work &w : work) {
        switch (w.kind) {
        case HeldSaves::Page:
            held << pageText(w.name);
            break;
        case HeldSaves::PageList:
            held << pageListText(w.name);
            break;
        case HeldSaves::ScreenMark:
            held << tr("the screen mark of %1")
                        .arg(QDateTime::fromString(w.name, QStringLiteral("yyyyMMddhhmmss"))
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            break;
        case HeldSaves::Other:
            held << QDir::toNativeSeparators(w.key);
            break;
        }
    }
    const QString choice =
        place.isEmpty()
            ? tr("Go back and free some room, and it is saved where it belongs. If you quit now, it is lost.")
            : tr("Go back and free some room, and it is saved where it belongs. If you quit now, it is kept in %1 and "
                 "brought back at the next start.")
                  .arg(QDir::toNativeSeparators(place));
    return tr("%1 %2 %3", "The cause, what is not saved, and the choice.")
        .arg(SaveFailureText::message(work.first().failure), tr("Not saved yet: %1.").arg(listOf(held)), choice);
}

bool HeldWorkBoxes::askToQuit(const QList<HeldSaves::Work> &work, const QString &place)
{
    if (work.isEmpty())
        return true;
    const int answer = MessageBoxCustom::showSubjectMessage(
        nullptr, tr("Quit"), SaveFailureText::subject(work.first().failure), Qt::AlignCenter,
        quitMessage(work, place), Qt::AlignHCenter | Qt::AlignTop, tr("Go back"), tr("Quit"),
        MessageBoxCustom::PrimaryOk);
    // A box closed by the window system goes back: nothing is lost that way.
    return answer == MessageBoxCustom::ResultCancel;
}

QString HeldWorkBoxes::broughtBackMessage(const AsideWork::Report &report)
{
    QStringList parts;
    QStringList back;
    for (const QString &page : report.pages)
        back << pageText(page);
    for (const QString &list : report.lists)
        back << pageListText(list);
    if (report.marks > 0)
        back << tr("screen marks (%1)").arg(report.marks);
    if (!back.isEmpty()) {
        parts << tr("What could not be saved at the last quit was kept in %1 and is back in its place: %2.")
                     .arg(QDir::toNativeSeparators(report.from.join(QStringLiteral(", "))), listOf(back));
    }
    for (const auto &renamed : report.renamed) {
        parts << tr("Page %1 was saved again since, so what was kept of it is back as page %2.")
                     .arg(renamed.first, renamed.second);
    }
    if (!report.left.isEmpty()) {
        parts << tr("Some of it still cannot be written (%1): it stays in %2 and is brought back at the next start.")
                     .arg(SaveFailureText::subject(report.failure),
                          QDir::toNativeSeparators(report.left.join(QStringLiteral(", "))));
    }
    return parts.join(QLatin1Char('\n'));
}

void HeldWorkBoxes::tellBroughtBack(const AsideWork::Report &report)
{
    if (report.isEmpty())
        return;
    MessageBoxCustom::showSubjectMessage(nullptr, tr("Save Board"),
                                         report.left.isEmpty() ? tr("Your work is back") : tr("Your work is kept"),
                                         Qt::AlignCenter, broughtBackMessage(report), Qt::AlignHCenter | Qt::AlignTop,
                                         tr("Got it"), QString(), MessageBoxCustom::PrimaryOk);
}

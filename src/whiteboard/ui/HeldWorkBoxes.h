#pragma once

#include "AsideWork.h"
#include "HeldSaves.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The boxes about the teacher's work that could not be saved where it belongs: the one a quit
// shows while some is held, and the one a start shows when it brought kept work back.
class HeldWorkBoxes
{
    Q_DECLARE_TR_FUNCTIONS(HeldWorkBoxes)
public:
    HeldWorkBoxes() = delete;

    // What is held and why, with the choice: true to quit, false to go back and free room. place:
    // where the work is kept if the teacher quits; empty when it cannot be kept anywhere.
    static bool askToQuit(const QList<HeldSaves::Work> &work, const QString &place);
    // What the start brought back, and what is still kept aside.
    static void tellBroughtBack(const AsideWork::Report &report);

    // The texts of the boxes, as they show them.
    static QString quitMessage(const QList<HeldSaves::Work> &work, const QString &place);
    static QString broughtBackMessage(const AsideWork::Report &report);
};

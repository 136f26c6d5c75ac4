// A page state file as another machine or version may have written it: read, built into a
// page and painted, and written again. A crash, a sanitizer report, a slow input, a page read
// beyond its allowance of what it may hold, or a record read past that is not written back as
// it was found is a finding.
#include "BoardScene.h"
#include "FuzzSupport.h"
#include "PageAllowance.h"
#include "SceneState.h"
#include "SceneStateFile.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SceneState state;
    const QString input = fuzzInputFile(data, size);
    const bool read = readSceneStateFile(input, &state);
    qint64 points = state.triangleItems.size() * 3 + state.lineItems.size() * 2 + state.pointItems.size();
    for (const PathItemGroupState &g : state.pathItemGroups)
        points += g.segments.size() * 3;
    for (const SharpLineItemState &l : state.sharpLineItems)
        points += l.points.size();
    const qint64 items = state.pixmapItems.size() + state.standardPixmapItems.size() + state.rectShapeItems.size() +
                         state.lineItems.size() + state.triangleItems.size() + state.pathItemGroups.size() +
                         state.sharpLineItems.size() + state.pointItems.size() + state.keptRecords.size();
    // Pictures are left out: a fuzzed page has no copies beside it to count.
    if (items * PageAllowance::itemBytes + points * PageAllowance::pointBytes > PageAllowance::pageBytes)
        abort();
    if (!read)
        return 0;
    // What was read past comes back as it was found.
    const QString again = input + QStringLiteral(".again.xml");
    if (!state.keptRecords.isEmpty() && writeSceneStateFile(&state, again)) {
        SceneState reread;
        if (!readSceneStateFile(again, &reread) || reread.keptRecords.size() != state.keptRecords.size())
            abort();
        for (int i = 0; i < reread.keptRecords.size(); ++i) {
            if (reread.keptRecords[i].attributes != state.keptRecords[i].attributes)
                abort();
        }
    }
    BoardScene scene;
    scene.applySceneState(&state);
    QImage image(96, 54, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
    return 0;
}

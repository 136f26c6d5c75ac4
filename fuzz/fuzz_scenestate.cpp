// A page state file as another machine or version may have written it: read, built into a
// page and painted. A crash, a sanitizer report or a slow input is a finding.
#include "BoardScene.h"
#include "FuzzSupport.h"
#include "SceneState.h"
#include "SceneStateFile.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SceneState state;
    if (!readSceneStateFile(fuzzInputFile(data, size), &state))
        return 0;
    BoardScene scene;
    scene.applySceneState(&state);
    QImage image(96, 54, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
    return 0;
}

#include "WindowStacking.h"

#include <QX11Info>

#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {
// The child of the root that holds window (the window itself, or a window manager's frame),
// or 0 when the server knows no such window.
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t window)
{
    for (int depth = 0; window && depth < 16; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return 0;
        const bool top = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (top)
            return window;
        window = parent;
    }
    return 0;
}
} // namespace

void WindowStacking::sendNow()
{
    if (QX11Info::isPlatformX11())
        xcb_flush(QX11Info::connection());
}

QVector<WId> WindowStacking::lowestFirst(const QVector<WId> &windows)
{
    if (!QX11Info::isPlatformX11() || windows.size() < 2)
        return windows;
    xcb_connection_t *c = QX11Info::connection();
    xcb_query_tree_reply_t *root = xcb_query_tree_reply(c, xcb_query_tree(c, QX11Info::appRootWindow()), nullptr);
    if (!root)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(root);
    const int count = xcb_query_tree_children_length(root);
    QVector<QPair<int, WId>> placed;
    for (int i = 0; i < windows.size(); ++i) {
        const xcb_window_t top = topLevelOf(c, xcb_window_t(windows[i]));
        const xcb_window_t *at = top ? std::find(children, children + count, top) : children + count;
        // Unknown windows after the others, in their given order.
        placed << qMakePair(at < children + count ? int(at - children) : count + i, windows[i]);
    }
    std::free(root);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const QPair<int, WId> &a, const QPair<int, WId> &b) { return a.first < b.first; });
    QVector<WId> out;
    for (const auto &p : placed)
        out << p.second;
    return out;
}

// What the tests of rotation-render share: the command run on a picture of
// its own, and its picture read back. The tests run on Qt's offscreen
// platform, one test class a behaviour, each in a file of its own;
// apptest_main.cpp runs them all, as it runs the widget tests.
#pragma once

#include "apptest.h"
#include "qtsurface/rasterimage.h"
#include "render/renderer.h"

#include <QImage>

#include <string>

namespace rendertest {

using rotation::render::TRenderer;
using rotation::render::TRenderOptions;

// The command run once on a picture of size x size, with the counts or not.
inline TRenderer Rendered(const std::string &angle, int size = 500, bool stats = true)
{
    TRenderOptions o;
    o.Angle = angle;
    o.Size = size;
    o.Stats = stats;
    TRenderer r(o);
    r.Run();
    return r;
}

// The picture as an ordinary 32-bit image.
inline QImage PictureOf(const TRenderer &r)
{
    return rotation::qt::RasterToImage(r.Surface.Bitmap);
}

} // namespace rendertest

// The Bitmap View's save formats and bits, the file name a save writes, and its image operations.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "display/bitmap_save.h"
#include "display/picture_operations.h"

namespace quorra::test {
namespace {

TEST(BitmapExport, FormatsAndBitsOfTheSavePanel)
{
  // Format 3, for example, offers only 24 bits until `all` is set and then all four depths, format
  // 56 offers nothing without it, and code 99 gets no depth even with it.
  struct Bits {
    int code;
    bool all;
    // List the depths in ascending order: the loop below collects them as 8, 16, 24, 32 and the
    // vectors are compared element by element, so an extra depth fails as well as a missing one.
    std::vector<int> enabled;
  } bits[] = {
      {3, false, {24}}, {3, true, {8, 16, 24, 32}}, {10, false, {24}}, {10, true, {8, 24}}, {55, true, {8, 24, 32}},
      {56, false, {}},  {56, true, {8, 24}},        {16, true, {8}},   {54, false, {8}},    {54, true, {8}},
      {99, true, {}},
  };
  for (const Bits& b : bits) {
    std::vector<int> enabled;
    for (int n : {8, 16, 24, 32})
      if (IsBitsEnabled(b.code, n, b.all)) enabled.push_back(n);
    EXPECT_EQ(enabled, b.enabled) << "format " << b.code << (b.all ? " with all formats" : "");
  }

  // With "Enable all formats" every format is offered; without it JPEG, both TIFFs, Windows BMP
  // and Windows Metafile.
  for (const BitmapFormat& f : kBitmapFormats) {
    EXPECT_TRUE(IsBitmapFormatEnabled(f, true)) << f.caption;
    const bool always = f.code == 10 || f.code == 3 || f.code == 87 || f.code == 6 || f.code == 15;
    EXPECT_EQ(IsBitmapFormatEnabled(f, false), always) << f.caption;
  }

  BitmapSaveSettings s;
  ChooseBitmapFormat(s, *FindBitmapFormat(54));
  // The table above gives format 54 no depth but 8, with or without all formats, so choosing it
  // has to leave the settings at 8.
  EXPECT_EQ(s.bits, 8) << "Wordperfect forces 8 bits";
  EXPECT_EQ(s.extension, ".WPG");

  const BitmapSaveSettings start;
  // A three-letter ending is replaced, while the longer ".jpeg" is kept and added to. In the last
  // path the dot is fourth from the end, just where the dot of ".bmp" stands, but it belongs to
  // the folder and must not be cut.
  const std::pair<std::string, std::string> names[] = {{"/tmp/a/b.bmp", "/tmp/a/b.TIF"},
                                                       {"pic", "pic.TIF"},
                                                       {"pic.jpeg", "pic.jpeg.TIF"},
                                                       {"x.tif.bak", "x.tif.TIF"},
                                                       {"/tmp/d.x/a", "/tmp/d.x/a.TIF"}};
  for (const auto& [typed, saved] : names) EXPECT_EQ(BitmapFileName(typed, start), saved);
}

// Values run row by row, so `values` needs at least width x height entries.
QImage Grey(int width, int height, std::vector<int> values)
{
  QImage image(width, height, QImage::Format_RGB32);
  for (int i = 0; i < width * height; ++i) image.setPixel(i % width, i / width, qRgb(values[i], values[i], values[i]));
  return image;
}

// One channel is enough for grey pictures. The order matches Grey, so index 4 of a 3 x 3 picture
// is its centre.
std::vector<int> Reds(const QImage& image)
{
  std::vector<int> v;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) v.push_back(qRed(image.pixel(x, y)));
  return v;
}

TEST(BitmapExport, ImageOperationsAgainstHandValues)
{
  const QImage row = Grey(3, 1, {100, 128, 200});
  // Contrast 100 doubles the distance from 128: 100 becomes 128 - 56 = 72, and 200 would become
  // 272 and is limited to 255. At -100 the distance shrinks to nothing.
  EXPECT_EQ(Reds(AdjustContrast(row, 100)), (std::vector<int>{72, 128, 255}));
  EXPECT_EQ(Reds(AdjustContrast(row, -100)), (std::vector<int>{128, 128, 128}));
  // 100 - 120 would be negative and stops at 0.
  EXPECT_EQ(Reds(AdjustBrightness(row, -120)), (std::vector<int>{0, 8, 80}));
  EXPECT_EQ(Reds(row), (std::vector<int>{100, 128, 200})) << "the given picture is left alone";

  const QImage spike = Grey(3, 3, {10, 10, 10, 10, 250, 10, 10, 10, 10});
  EXPECT_EQ(Reds(MedianPicture(spike))[4], 10);
  // Sharpen at 10 %: 250 + (8 x 250 - 8 x 10) x 10 / 100 = 442, limited to 255; the edges stay.
  const std::vector<int> sharp = Reds(SharpenPicture(Grey(3, 3, {10, 10, 10, 10, 100, 10, 10, 10, 10}), 10));
  // The centre comes to 172, below the limit of 255, so clamping cannot hide a wrong sum.
  EXPECT_EQ(sharp[4], 100 + (800 - 80) / 10);
  EXPECT_EQ(sharp[0], 10);

  EXPECT_EQ(Reds(EqualizePicture(Grey(4, 1, {50, 100, 50, 100}))), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(Reds(EmbossPicture(Grey(2, 2, {90, 90, 90, 90}))), (std::vector<int>{128, 128, 128, 128}));
  // Left to right rising by 40: each pixel 128 + (down-right - up-left), clamped at the edges.
  EXPECT_EQ(Reds(EmbossPicture(Grey(3, 1, {0, 40, 80}))), (std::vector<int>{168, 208, 168}));

  QImage strip(3, 1, QImage::Format_RGB32);
  strip.setPixel(0, 0, qRgb(255, 0, 0));
  strip.setPixel(1, 0, qRgb(0, 255, 0));
  strip.setPixel(2, 0, qRgb(0, 0, 255));
  const QImage turned = RotatePicture(strip, 90.0);
  // The pixel reads below need this size, so a wrong one ends the test here.
  ASSERT_EQ(turned.size(), QSize(1, 3));
  EXPECT_EQ(turned.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << "a quarter turn clockwise puts the left end on top";
  EXPECT_EQ(turned.pixel(0, 2) & 0xFFFFFF, 0x0000FFu);
  // The width grows by 0.5 x 4 rows, from 2 to 4, and the height stays.
  EXPECT_EQ(ShearPicture(Grey(2, 4, {1, 2, 3, 4, 5, 6, 7, 8}), 0.5).size(), QSize(4, 4));
}

}  // namespace
}  // namespace quorra::test

#include "skin/gif_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/skin/gif_writer.h"

namespace SkinUI {
namespace {

using skintest::GifFrame;
using skintest::MakeGif;
using skintest::SolidFrame;

const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

struct Frame {
  int width, height, delay_ms;
  std::vector<uint8_t> rgba;
  uint32_t At(int x, int y) const {  // 0xAARRGGBB
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return uint32_t{p[3]} << 24 | p[0] << 16 | p[1] << 8 | p[2];
  }
};

bool Decode(const std::string& gif, std::vector<Frame>* frames) {
  frames->clear();
  return DecodeGifFrames(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(),
                         [&](const uint8_t* rgba, int w, int h, int delay) {
                           frames->push_back({w, h, delay, std::vector<uint8_t>(rgba, rgba + size_t{4} * w * h)});
                           return true;
                         });
}

// Where the image descriptor of frame n starts: behind its control block.
size_t Descriptor(const std::string& gif, int n) {
  size_t at = gif.find("\x21\xF9");
  while (n-- > 0) at = gif.find("\x21\xF9", at + 8);
  return at + 8;
}

GifLayout Scan(const std::string& gif, bool* ok) {
  GifLayout layout;
  *ok = ScanGif(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), &layout);
  return layout;
}

TEST(GifDecoder, EveryFrameInOrderWithItsDelay) {
  std::string gif = MakeGif(6, 4, kPalette, {SolidFrame(6, 4, 0, 10), SolidFrame(6, 4, 1, 20), SolidFrame(6, 4, 2, 50)});
  std::vector<Frame> frames;
  ASSERT_TRUE(Decode(gif, &frames));
  ASSERT_EQ(frames.size(), 3u);
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  const int delays[] = {100, 200, 500};  // hundredths of a second become milliseconds
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].width, 6);
    EXPECT_EQ(frames[i].height, 4);
    EXPECT_EQ(frames[i].delay_ms, delays[i]);
    EXPECT_EQ(frames[i].At(0, 0), colours[i]);
    EXPECT_EQ(frames[i].At(5, 3), colours[i]);
  }
}

TEST(GifDecoder, FramesAreComposedOnTheCanvas) {
  // Frame 1 draws a 2x2 blue patch over red and is then restored to what
  // was there before it (disposal 3); frame 2 draws a white pixel elsewhere.
  GifFrame patch{1, 1, 2, 2, std::vector<uint8_t>(4, 2), 10, -1, 3};
  GifFrame dot{4, 0, 1, 1, {3}, 10};
  GifFrame hole{0, 0, 2, 1, {3, 1}, 10, 3};  // index 3 transparent: the red shows through
  std::string gif = MakeGif(6, 4, kPalette, {SolidFrame(6, 4, 0, 10), patch, dot, hole});
  std::vector<Frame> frames;
  ASSERT_TRUE(Decode(gif, &frames));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].At(1, 1), 0xFF0000FFu);
  EXPECT_EQ(frames[1].At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(frames[2].At(1, 1), 0xFFFF0000u) << "the patch is gone again";
  EXPECT_EQ(frames[2].At(4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(frames[3].At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(frames[3].At(1, 0), 0xFF00FF00u);
}

TEST(GifDecoder, TransparentIndexOnAnEmptyCanvasIsTransparent) {
  GifFrame frame = SolidFrame(3, 2, 1, 0);
  frame.indices[0] = 3;
  frame.transparent = 3;
  std::vector<Frame> frames;
  ASSERT_TRUE(Decode(MakeGif(3, 2, kPalette, {frame}), &frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].At(0, 0) >> 24, 0u);
  EXPECT_EQ(frames[0].At(1, 0), 0xFF00FF00u);
  EXPECT_EQ(frames[0].delay_ms, 0);
}

TEST(GifDecoder, StopsWhenTheSinkDeclines) {
  std::string gif = MakeGif(2, 2, kPalette, {SolidFrame(2, 2, 0, 1), SolidFrame(2, 2, 1, 1)});
  int calls = 0;
  EXPECT_FALSE(DecodeGifFrames(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(),
                               [&](const uint8_t*, int, int, int) { return ++calls < 1; }));
  EXPECT_EQ(calls, 1);
}

// Builds a GIF header with the given canvas and global table, then raw blocks.
std::string Header(int width, int height) {
  std::string gif = "GIF89a";
  gif += static_cast<char>(width & 0xFF);
  gif += static_cast<char>(width >> 8);
  gif += static_cast<char>(height & 0xFF);
  gif += static_cast<char>(height >> 8);
  gif += std::string("\x80\x00\x00", 3);  // global table of two entries
  gif += std::string(6, '\0');
  return gif;
}
// An image descriptor of a frame with no pixels (width 0) and no data.
std::string EmptyFrame() { return std::string("\x2C\0\0\0\0\0\0\0\0\0\x02\x00", 12); }

TEST(GifDecoder, RefusesWhatIsNotAWholeSaneGif) {
  const std::string good = MakeGif(4, 4, kPalette, {SolidFrame(4, 4, 1, 5), SolidFrame(4, 4, 2, 5)});
  std::string outside = good;
  // The second frame's descriptor: move it one pixel right, off the canvas.
  outside[Descriptor(good, 1) + 1] = 1;
  std::string no_table = good;
  no_table[10] = 0;  // the global table flag, the table bytes now read as blocks
  std::string bad_code_size = good;
  bad_code_size[Descriptor(good, 0) + 10] = 12;
  std::string many_frames = Header(1, 1);
  for (int i = 0; i <= kMaxGifFrames; ++i) many_frames += EmptyFrame();
  std::string many_pixels = Header(kMaxGifSide, kMaxGifSide);
  for (int i = 0; i < 2; ++i) many_pixels += EmptyFrame();  // 2 x 16M canvas pixels
  std::string overlong = Header(2, 1);
  overlong += std::string("\x2C\0\0\0\0\x02\0\x01\0\0\x02", 11);
  for (int i = 0; i < 5; ++i) overlong += '\xFF' + std::string(255, '\x55');
  overlong += '\0';

  const struct {
    const char* what;
    std::string gif;
  } cases[] = {
      {"empty", ""},
      {"a PNG signature", "\x89PNG\r\n\x1A\n" + std::string(32, '\0')},
      {"GIF signature only", "GIF89a"},
      {"no frames", Header(4, 4) + ";"},
      {"zero-width canvas", Header(0, 4) + EmptyFrame()},
      {"canvas of 65535 x 65535", Header(65535, 65535) + EmptyFrame()},
      {"canvas one pixel wider than the limit", Header(kMaxGifSide + 1, 1) + EmptyFrame()},
      {"frame outside the canvas", outside},
      {"frame without a colour table", no_table},
      {"LZW code size beyond 11 bits", bad_code_size},
      {"more frames than the limit", many_frames},
      {"more pixels than the limit", many_pixels},
      {"more data than the frame has pixels", overlong},
      {"unknown block", Header(1, 1) + "\x99"},
  };
  for (const auto& c : cases) {
    bool ok;
    Scan(c.gif, &ok);
    EXPECT_FALSE(ok) << c.what;
    std::vector<Frame> frames;
    EXPECT_FALSE(Decode(c.gif, &frames)) << c.what;
  }
  bool ok;
  GifLayout layout = Scan(Header(kMaxGifSide, kMaxGifSide) + EmptyFrame(), &ok);
  EXPECT_TRUE(ok) << "the limits themselves are allowed";
  EXPECT_EQ(layout.frames, 1);
}

TEST(GifDecoder, TruncatedDataIsRefusedUnlessCutBetweenBlocks) {
  const std::string gif = MakeGif(5, 3, kPalette, {SolidFrame(5, 3, 0, 7), SolidFrame(5, 3, 3, 7)});
  const size_t second_control = Descriptor(gif, 1) - 8;
  for (size_t cut = 0; cut + 1 < gif.size(); ++cut) {
    std::string part = gif.substr(0, cut);
    std::vector<Frame> frames;
    bool decoded = Decode(part, &frames);
    // Only a cut right behind the first frame's data, or behind the second
    // frame's control block, leaves whole blocks.
    bool whole = cut == second_control || cut == second_control + 8;
    EXPECT_EQ(decoded, whole) << "cut at " << cut;
    if (decoded) {
      EXPECT_EQ(frames.size(), 1u);
    }
  }
  std::vector<Frame> frames;
  EXPECT_TRUE(Decode(gif.substr(0, gif.size() - 1), &frames)) << "a missing trailer alone is accepted";
  EXPECT_EQ(frames.size(), 2u);
}

TEST(GifDecoder, CorruptImageDataIsRefused) {
  std::string gif = MakeGif(4, 4, kPalette, {SolidFrame(4, 4, 1, 5)});
  // The first code of the frame's data, which must be the clear code.
  size_t data = Descriptor(gif, 0) + 12;
  gif[data] = '\x07';
  std::vector<Frame> frames;
  EXPECT_FALSE(Decode(gif, &frames));
}

}  // namespace
}  // namespace SkinUI

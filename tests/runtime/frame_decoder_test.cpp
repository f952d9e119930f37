// The screencast's pictures, built from their sources.
// - The decoder: pictures come out as top-down BGRA rows, whatever the
//   engine sends that is not a picture is refused, a picture decoded into
//   the memory of an earlier one of another size comes out whole, and the
//   part that differs from the picture before is found exactly.
// - The pipeline from the protocol's reader to the window: every picture
//   the engine sends is acknowledged exactly once, and a picture that looks
//   as the one before is no new frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/frame_decoder.h"
#include "browser/screencast_pipeline.h"

namespace korvac::runtime {
namespace {

// 2x2 RGBA PNG: red, green at half alpha / blue, white at no alpha.
const char kPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFUlEQVR4nGP4z8DwHwgbGIA0CDAAAEPTCHnJFRwPAAAAAElF"
    "TkSuQmCC";
// The same image data under a header claiming 100000x100000 pixels.
const char kHugePng[] =
    "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAYAAACoUgvIAAAAFUlEQVR4nGP4z8DwHwgbGIA0CDAAAEPTCHnJFRwPAAAAAElF"
    "TkSuQmCC";
// 16x8 JPEG of one colour, #2a6fdb.
const char kJpeg[] =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEB"
    "AQEBAQEBAQEBAQEBAQEBAQH/2wBDAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEB"
    "AQEBAQEBAQEBAQEBAQH/wAARCAAIABADAREAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAj/xAAUEAEAAAAAAAAAAAAA"
    "AAAAAAAA/8QAFgEBAQEAAAAAAAAAAAAAAAAAAAkK/8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAwDAQACEQMRAD8AjdoQSnAf"
    "/9k=";

TEST(FrameDecoderTest, PicturesComeOutAsTopDownBgraRows) {
  FrameDecoder decoder;
  Picture png;
  ASSERT_TRUE(decoder.Decode(kPng, &png));
  ASSERT_EQ(png.width, 2);
  ASSERT_EQ(png.height, 2);
  const uint8_t expected[] = {0, 0, 255, 255,   0, 255, 0, 128,  // red, green
                              255, 0, 0, 255,   255, 255, 255, 0};  // blue, white
  ASSERT_EQ(png.pixels.size(), sizeof(expected));
  for (size_t i = 0; i < sizeof(expected); ++i) EXPECT_EQ(png.pixels[i], expected[i]) << i;

  // Into the memory of the larger picture before it.
  Picture reused;
  ASSERT_TRUE(decoder.Decode(kJpeg, &reused));
  ASSERT_TRUE(decoder.Decode(kPng, &reused));
  EXPECT_EQ(reused.pixels, png.pixels);

  Picture jpeg = png;  // and into a smaller one's
  ASSERT_TRUE(decoder.Decode(kJpeg, &jpeg));
  ASSERT_EQ(jpeg.width, 16);
  ASSERT_EQ(jpeg.height, 8);
  ASSERT_EQ(jpeg.pixels.size(), 16u * 8 * 4);
  for (size_t i = 0; i < jpeg.pixels.size(); i += 4) {
    EXPECT_NEAR(jpeg.pixels[i], 0xdb, 3) << i;
    EXPECT_NEAR(jpeg.pixels[i + 1], 0x6f, 3) << i;
    EXPECT_NEAR(jpeg.pixels[i + 2], 0x2a, 3) << i;
    EXPECT_EQ(jpeg.pixels[i + 3], 255) << i;
  }
}

// 9x5 RGBA PNGs: a gradient, and the same with some pixels (x, y) changed.
// Nine pixels a row: rows are compared four pixels at a time and then one
// by one.
const char kGradient[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAAFCAYAAACXU8ZrAAAASklEQVR42hXKoQEDMAgAsOppNBpdjUZz9r7aUhGXc8739yFIik"
    "szLOeERJAUl2bYeKkkgqS4NMPWSy0RJMWlGbZfWokgKS7NsPwBg8peDGSK6/sAAAAASUVORK5CYII=";
const char kGradientChanged4x2[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAAFCAYAAACXU8ZrAAAAUUlEQVR42hXKIRZCMQwAwQIOHR0dXR1dnWNzq89UzFuza63f8y"
    "VIik1zGNYKE0FSbJrDxJ3KRJC83p9na3OYulObCJJi0xym7zQmgqTYNIfhDyDeXPpbjlSfAAAAAElFTkSuQmCC";
const char kGradientChanged0x0And8x4[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAAFCAYAAACXU8ZrAAAAU0lEQVR42hXOIQIDIQwAQdq609HR0ehoNM++X9FBjFux4/P9nW"
    "e8J0iKSbPYjBHveQiSYtIsdtyoRARJMWkWu27UIoKkmDSL3TfaIoKkmDSL+/wH9iNb6CWBMRgAAAAASUVORK5CYII=";
const char kGradientChanged1x3And6x1[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAAFCAYAAACXU8ZrAAAAVUlEQVR42iXMIRLDMAxFQadlxcLGwsbCxjp2bpWuJ2DnkyeNMe"
    "7nRzBJFsWmGSNEBJNkcX2+z7YdJ0oRwSRZFJvOE9V7FXaSLIpN14naJ4JJsig2zR+8TVvykUB0QAAAAABJRU5ErkJggg==";
const char kGradientChanged8x0[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAAFCAYAAACXU8ZrAAAATklEQVR42hXKoQHDMAwAMHdjw8bGxsHGwTm7X3UqEFNE3M+PpG"
    "gWw+b6fJ+IlEiKZjFsDhEtkRTNYticftNIJEWzGDZn3nQkkqJZDJvDH+KTXPpWJJRqAAAAAElFTkSuQmCC";

TEST(FrameDecoderTest, ThePartThatDiffersFromThePictureBeforeIsFoundExactly) {
  FrameDecoder decoder;
  Picture before;
  PictureRect changed;
  ASSERT_TRUE(decoder.Decode(kGradient, &before, nullptr, &changed));
  EXPECT_EQ(changed.left, 0);  // nothing to compare with: all of it
  EXPECT_EQ(changed.top, 0);
  EXPECT_EQ(changed.right, 9);
  EXPECT_EQ(changed.bottom, 5);

  const struct {
    const char* name;
    const char* data;
    PictureRect expected;  // left, top, right, bottom
  } cases[] = {
      {"the same picture", kGradient, {0, 0, 0, 0}},
      {"one pixel inside", kGradientChanged4x2, {4, 2, 5, 3}},
      {"the first and the last pixel", kGradientChanged0x0And8x4, {0, 0, 9, 5}},
      {"two pixels far apart", kGradientChanged1x3And6x1, {1, 1, 7, 4}},
      {"the last pixel of the first row", kGradientChanged8x0, {8, 0, 9, 1}},
  };
  for (const auto& c : cases) {
    Picture after;
    PictureRect got;
    ASSERT_TRUE(decoder.Decode(c.data, &after, &before, &got)) << c.name;
    EXPECT_EQ(after.width, 9) << c.name;
    EXPECT_EQ(got.empty(), c.expected.empty()) << c.name;
    if (c.expected.empty()) continue;
    EXPECT_EQ(got.left, c.expected.left) << c.name;
    EXPECT_EQ(got.top, c.expected.top) << c.name;
    EXPECT_EQ(got.right, c.expected.right) << c.name;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
    // Outside the part, the pixels are the picture before's.
    for (int y = 0; y < after.height; ++y)
      for (int x = 0; x < after.width; ++x)
        if (x < got.left || x >= got.right || y < got.top || y >= got.bottom)
          EXPECT_EQ(memcmp(&after.pixels[(y * 9 + x) * 4], &before.pixels[(y * 9 + x) * 4], 4), 0)
              << c.name << " " << x << "," << y;
  }

  // A picture of another size is all changed.
  Picture other;
  ASSERT_TRUE(decoder.Decode(kJpeg, &other, &before, &changed));
  EXPECT_EQ(changed.right, 16);
  EXPECT_EQ(changed.bottom, 8);
  EXPECT_EQ(changed.left + changed.top, 0);
}

TEST(FrameDecoderTest, WhatIsNoPictureIsRefused) {
  std::string jpeg = kJpeg;
  std::string random;
  srand(7);
  for (int i = 0; i < 3000; ++i) random += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[rand() % 64];
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"not base64", "@@@@not base64@@@@"},
      {"base64 of noise", random},
      {"a picture larger than any window", kHugePng},
      {"the start of a JPEG, no image data", jpeg.substr(0, 40)},
  };
  FrameDecoder decoder;
  for (const auto& c : cases) {
    Picture picture;
    EXPECT_FALSE(decoder.Decode(c.data, &picture)) << c.name;
  }
  // A JPEG cut short after its headers: refused, or a picture of its size.
  for (size_t cut = 200; cut < jpeg.size(); cut += 8) {
    Picture picture;
    if (decoder.Decode(jpeg.substr(0, cut), &picture)) {
      EXPECT_EQ(picture.width, 16) << cut;
      EXPECT_EQ(picture.pixels.size(), 16u * 8 * 4) << cut;
    }
  }
}

TEST(ScreencastPipelineTest, EveryPictureIsAcknowledgedOnce) {
  ScreencastPipeline pipeline;
  auto offer = [&](const char* data, long long number) {
    return pipeline.Offer(Json{{"data", data}, {"sessionId", number}});
  };
  std::string data;
  std::vector<long long> acks;
  EXPECT_FALSE(pipeline.Take(&data, &acks)) << "nothing sent yet";

  ScreencastPipeline::Offered a = offer("a", 7);
  EXPECT_TRUE(a.ask_ui) << "the UI thread is asked to take it";
  EXPECT_FALSE(a.ack_dropped);
  // Three more before the UI thread comes: it is asked only once. The first
  // picture dropped is acknowledged at once, so that the engine goes on;
  // later ones wait for the take, so that an engine whose pictures are not
  // taken stops making them.
  ScreencastPipeline::Offered b = offer("b", 8);
  EXPECT_FALSE(b.ask_ui);
  EXPECT_TRUE(b.ack_dropped);
  EXPECT_EQ(b.dropped_ack, 7);
  EXPECT_FALSE(offer("c", 9).ack_dropped);
  EXPECT_FALSE(offer("d", 10).ack_dropped);
  ASSERT_TRUE(pipeline.Take(&data, &acks));
  EXPECT_EQ(data, "d");
  EXPECT_EQ(acks, (std::vector<long long>{8, 9, 10}));
  EXPECT_FALSE(pipeline.Take(&data, &acks)) << "taken already";

  // After a take, the next picture asks the UI thread again, and the first
  // one it replaces is acknowledged at once again.
  EXPECT_TRUE(offer("e", 11).ask_ui);
  ScreencastPipeline::Offered f = offer("f", 12);
  EXPECT_TRUE(f.ack_dropped);
  EXPECT_EQ(f.dropped_ack, 11);
  ASSERT_TRUE(pipeline.Take(&data, &acks));
  EXPECT_EQ(data, "f");
  EXPECT_EQ(acks, (std::vector<long long>{12}));
}

TEST(ScreencastPipelineTest, OnlyAPictureThatChangedIsANewFrame) {
  ScreencastPipeline pipeline;
  PictureRect changed;
  ASSERT_TRUE(pipeline.Decode(kGradient, &changed));
  EXPECT_EQ(changed.right, 9);
  pipeline.OnPainted();
  EXPECT_EQ(pipeline.painted_frames(), 1u);

  ASSERT_TRUE(pipeline.Decode(kGradient, &changed));
  EXPECT_TRUE(changed.empty());
  pipeline.OnPainted();  // a repaint (the window uncovered) is no frame either
  EXPECT_EQ(pipeline.painted_frames(), 1u);

  ASSERT_TRUE(pipeline.Decode(kGradientChanged4x2, &changed));
  EXPECT_EQ(changed.left, 4);
  EXPECT_EQ(changed.bottom, 3);
  pipeline.OnPainted();
  EXPECT_EQ(pipeline.painted_frames(), 2u);
  // Back to the first picture: the change is found against the one shown.
  ASSERT_TRUE(pipeline.Decode(kGradient, &changed));
  EXPECT_EQ(changed.left, 4);
  EXPECT_EQ(changed.right, 5);

  // What cannot be decoded leaves the picture shown as it is.
  const uint8_t before = pipeline.picture()->pixels[(2 * 9 + 4) * 4];
  EXPECT_FALSE(pipeline.Decode("@@@", &changed));
  EXPECT_EQ(pipeline.picture()->pixels[(2 * 9 + 4) * 4], before);
}

}  // namespace
}  // namespace korvac::runtime

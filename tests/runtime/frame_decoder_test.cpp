// The screencast picture decoder, built from its sources: pictures come out
// as top-down BGRA rows, whatever the engine sends that is not a picture is
// refused, and a picture decoded into the memory of an earlier one of
// another size comes out whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "browser/frame_decoder.h"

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

}  // namespace
}  // namespace korvac::runtime

#include "skin/gif_decoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The GIF decoder of stb_image, compiled privately into this file: the frame
// loop below drives the decoder's own per-frame step, which the library's
// public all-frames call hides. That call gathers every frame in one block
// that grows by a reallocation per frame, and hands the decoder a wrong
// pointer for the frame two back (read by the "restore to previous"
// disposal); the loop here keeps that frame itself.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include "stb_image.h"
#pragma GCC diagnostic pop

namespace SkinUI {

static_assert(STBI_MAX_DIMENSIONS == kMaxGifSide, "the decoder and the scan agree on the canvas limit");

namespace {

// Reads the GIF's blocks; every read is checked against the end.
class BlockReader {
 public:
  BlockReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ == size_; }
  bool Skip(size_t n) {
    if (n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }
  bool Byte(int* value) {
    if (pos_ >= size_) return false;
    *value = data_[pos_++];
    return true;
  }
  bool Word(int* value) {
    if (size_ - pos_ < 2) return false;
    *value = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  // A chain of sub-blocks up to its empty terminator; adds their bytes.
  bool SubBlocks(int64_t* bytes) {
    for (;;) {
      int n;
      if (!Byte(&n)) return false;
      if (n == 0) return true;
      if (!Skip(n)) return false;
      *bytes += n;
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

size_t ColourTableBytes(int flags) { return size_t{3} << ((flags & 7) + 1); }

}  // namespace

bool ScanGif(const uint8_t* data, size_t size, GifLayout* layout) {
  *layout = GifLayout();
  if (!data || size < 13 || size > INT_MAX) return false;
  if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0) return false;
  BlockReader in(data, size);
  in.Skip(6);
  int width, height, flags, ignored;
  if (!in.Word(&width) || !in.Word(&height) || !in.Byte(&flags) || !in.Skip(2)) return false;
  if (width <= 0 || height <= 0 || width > kMaxGifSide || height > kMaxGifSide) return false;
  const bool global_table = flags & 0x80;
  if (global_table && !in.Skip(ColourTableBytes(flags))) return false;

  int frames = 0;
  int64_t pixels = 0;
  while (!in.AtEnd()) {
    int block = 0;
    in.Byte(&block);
    if (block == 0x3B) break;  // trailer
    if (block == 0x21) {       // extension: label, then sub-blocks
      int64_t bytes = 0;
      if (!in.Byte(&ignored) || !in.SubBlocks(&bytes)) return false;
      continue;
    }
    if (block != 0x2C) return false;
    int x, y, w, h, local;
    if (!in.Word(&x) || !in.Word(&y) || !in.Word(&w) || !in.Word(&h) || !in.Byte(&local)) return false;
    if (x + w > width || y + h > height) return false;
    if (local & 0x80) {
      if (!in.Skip(ColourTableBytes(local))) return false;
    } else if (!global_table) {
      return false;
    }
    int code_size;
    int64_t bytes = 0;
    if (!in.Byte(&code_size) || code_size < 1 || code_size > 11 || !in.SubBlocks(&bytes)) return false;
    // A frame's codes each give at least one pixel, so honest data is never
    // much longer than the frame has pixels; longer data only makes the
    // decoder replay long strings past the frame's end.
    if (bytes > 2 * int64_t{w} * h + 1024) return false;
    ++frames;
    pixels += int64_t{width} * height;
    if (frames > kMaxGifFrames || pixels > kMaxGifPixels) return false;
  }
  if (frames == 0) return false;
  layout->width = width;
  layout->height = height;
  layout->frames = frames;
  return true;
}

bool DecodeGifFrames(const uint8_t* data, size_t size, const GifFrameSink& sink) {
  GifLayout layout;
  if (!ScanGif(data, size, &layout)) return false;

  stbi__context context;
  stbi__start_mem(&context, data, static_cast<int>(size));
  // The decoder's state holds its 8192-entry code table: too large for the
  // stack of a window procedure.
  auto gif = std::make_unique<stbi__gif>();
  std::memset(gif.get(), 0, sizeof(stbi__gif));
  struct Buffers {
    stbi__gif* g;
    ~Buffers() {
      STBI_FREE(g->out);
      STBI_FREE(g->background);
      STBI_FREE(g->history);
    }
  } owned{gif.get()};

  const size_t canvas_bytes = size_t{4} * layout.width * layout.height;
  std::vector<stbi_uc> previous, two_back;
  for (int n = 0; n < layout.frames; ++n) {
    int components;
    stbi_uc* canvas = stbi__gif_load_next(&context, gif.get(), &components, 4,
                                          n >= 2 ? two_back.data() : nullptr);
    if (canvas == reinterpret_cast<stbi_uc*>(&context)) return n > 0;  // trailer
    if (!canvas || gif->w != layout.width || gif->h != layout.height) return false;
    if (!sink(canvas, layout.width, layout.height, gif->delay)) return false;
    if (n + 1 < layout.frames) {
      two_back.swap(previous);
      previous.assign(canvas, canvas + canvas_bytes);
    }
  }
  return true;
}

}  // namespace SkinUI

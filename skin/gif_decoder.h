#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace SkinUI {

// Limits on what a GIF may ask of us. A picture beyond them is refused
// before anything of its size is allocated: a skin's GIF is untrusted data,
// and its header alone can ask for a 65535 x 65535 canvas per frame.
constexpr int kMaxGifSide = 4096;                  // canvas width and height
constexpr int kMaxGifFrames = 2048;
constexpr int64_t kMaxGifPixels = 16 * 1024 * 1024;  // all frames together: 64 MB of bitmaps

// What the structural walk of a GIF found, before any pixel is decoded.
struct GifLayout {
  int width = 0;
  int height = 0;
  int frames = 0;
};

// Walks the blocks of a GIF without decoding them: checks the signature,
// that every block lies wholly inside the data, that every frame lies on
// the canvas and has a colour table, and the limits above. A stream that
// ends after a complete block counts as ended (encoders that drop the
// trailer exist); one cut inside a block does not.
bool ScanGif(const uint8_t* data, size_t size, GifLayout* layout);

// Called once per frame, in file order, with the whole canvas as the GIF
// decoder of stb_image composes it (8-bit RGBA, top-down, width x height)
// and the frame's delay in milliseconds. Returning false stops decoding.
using GifFrameSink = std::function<bool(const uint8_t* rgba, int width, int height, int delay_ms)>;

// Decodes every frame of a GIF that ScanGif accepts. Returns false, having
// possibly delivered some frames, when the picture is refused or a frame
// cannot be decoded; the caller then drops whatever it received.
bool DecodeGifFrames(const uint8_t* data, size_t size, const GifFrameSink& sink);

}  // namespace SkinUI

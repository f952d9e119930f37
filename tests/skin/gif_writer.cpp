/*
 * Builds GIF89a files in memory for tests. MakeGif writes the header and a global palette padded
 * to a power of two. Then, for each GifFrame, it writes a control block, an image descriptor and
 * the frame's indices run through Compress. Compress emits LZW codes of one fixed width and resets
 * the table often enough that the width never has to grow.
 */
#include "tests/skin/gif_writer.h"

namespace skintest {

namespace {

// Little-endian; only the low 16 bits of value are kept.
void Word(std::string* out, int value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// LZW codes of a fixed width: after a clear code the table holds
// 2^min + 2 entries, and every code but the first adds one; clearing again
// before it reaches 2^(min+1) keeps the width at min + 1 bits.
std::string Compress(const std::vector<uint8_t>& indices, int min_code_size) {
  const int clear = 1 << min_code_size;
  const int width = min_code_size + 1;
  const int run = clear - 2;  // codes per clear
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  // Packs codes least significant bit first. count is below 8 between calls and a code has at most
  // 9 bits, so bits never holds more than 16.
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    // Example: min_code_size 2 gives clear 4, end code 5, width 3 and run 2, so a clear code goes
    // before every second index. With no indices only the end code is written.
    if (i % run == 0) put(clear);
    put(indices[i]);
  }
  put(clear + 1);
  // Leftover bits go out zero-padded in one last byte. The data is then cut into sub-blocks of up
  // to 255 bytes, each led by its length and closed by a zero byte.
  if (count > 0) bytes.push_back(static_cast<char>(bits & 0xFF));
  std::string blocks;
  for (size_t i = 0; i < bytes.size(); i += 255) {
    std::string part = bytes.substr(i, 255);
    blocks.push_back(static_cast<char>(part.size()));
    blocks += part;
  }
  blocks.push_back('\0');
  return blocks;
}

}  // namespace

std::string MakeGif(int width, int height, const std::vector<uint32_t>& palette,
                    const std::vector<GifFrame>& frames) {
  // bits becomes the smallest value, from 1 up, with 2^bits at least the palette size. Five
  // colours give bits 3 and a table of 8 entries, and the last three entries are written as black.
  int bits = 1;
  while ((1u << bits) < palette.size()) ++bits;
  const int min_code_size = bits < 2 ? 2 : bits;
  std::string out = "GIF89a";
  Word(&out, width);
  Word(&out, height);
  out.push_back(static_cast<char>(0x80 | (bits - 1)));  // global table of 2^bits
  out.push_back('\0');
  out.push_back('\0');
  for (int i = 0; i < (1 << bits); ++i) {
    uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    out.push_back(static_cast<char>((c >> 16) & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  for (const GifFrame& f : frames) {
    out += "\x21\xF9\x04";
    // Disposal goes into bits 2 and up and the transparency flag into bit 0. With no transparent
    // index, the index byte is 0.
    out.push_back(static_cast<char>((f.dispose << 2) | (f.transparent >= 0 ? 1 : 0)));
    Word(&out, f.delay_cs);
    out.push_back(static_cast<char>(f.transparent >= 0 ? f.transparent : 0));
    out.push_back('\0');
    out.push_back('\x2C');
    Word(&out, f.x);
    Word(&out, f.y);
    Word(&out, f.width);
    Word(&out, f.height);
    out.push_back('\0');
    out.push_back(static_cast<char>(min_code_size));
    out += Compress(f.indices, min_code_size);
  }
  out.push_back('\x3B');
  return out;
}

// Only the size, indices and delay are set; the position stays at 0,0 and there is no transparent
// index.
GifFrame SolidFrame(int width, int height, uint8_t index, int delay_cs) {
  GifFrame f;
  f.width = width;
  f.height = height;
  f.indices.assign(static_cast<size_t>(width) * height, index);
  f.delay_cs = delay_cs;
  return f;
}

}  // namespace skintest

/*
 * Turns the engine's base64 screencast frames into top-down 32-bit BGRA pictures. Base64Decode
 * first rebuilds the image bytes; Decode then has the system imaging factory, made by the
 * constructor, read those bytes as a stream, convert the first frame to BGRA and copy its pixels
 * out. The factory and the thread's COM apartment are set up in the constructor and released in
 * the destructor, so one decoder belongs to the thread that made it.
 */
#include "frame_decoder.h"

namespace korvac::runtime {
namespace {

// Releases a COM pointer at scope end.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  // Gives the out-parameter slot for a creating call, which fills p; the destructor later releases
  // whatever was put there.
  T** put() { return &p; }
  T* operator->() const { return p; }
};

// Accepts both base64 alphabets: '+' and '-' both mean 62, and '/' and '_' both mean 63. Any other
// character gives -1.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

// Works on a running bit count. Each character adds 6 bits, and a byte is taken off the top
// whenever 8 or more are held. For example, "TWE=" gives 19, 22 and 4: 12 bits yield 77 ('M'), 10
// bits yield 97 ('a'), and the 2 bits left over are dropped. Padding and line breaks are skipped
// wherever they appear.
bool FrameDecoder::Base64Decode(const std::string& in, std::vector<uint8_t>* out) {
  out->clear();
  out->reserve(in.size() / 4 * 3);
  unsigned int acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    // Because '=' is skipped anywhere, input without padding decodes the same way.
    if (c == '=' || c == '\n' || c == '\r') continue;
    int v = Base64Value(c);
    if (v < 0) return false;
    // Older bits shift out of acc's top, which is harmless: only the low bits below the mask are
    // ever read.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

// A failed CoInitializeEx leaves com_initialized_ false, so the destructor makes no unmatched
// CoUninitialize call.
FrameDecoder::FrameDecoder() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  com_initialized_ = SUCCEEDED(hr);
  // The result is not checked here. Decode refuses to work while factory_ is null.
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                   reinterpret_cast<void**>(&factory_));
}

// The factory is released before COM is uninitialized, since it cannot outlive the apartment.
FrameDecoder::~FrameDecoder() {
  if (factory_) factory_->Release();
  if (com_initialized_) CoUninitialize();
}

// Returns false, without touching out, on bad base64, empty bytes or any imaging failure before
// the size check. The size is capped at 16384 by 16384, so the buffer is at most 1 GiB and its
// byte count fits a UINT.
bool FrameDecoder::Decode(const std::string& base64, Picture* out) {
  if (!factory_) return false;
  std::vector<uint8_t> bytes;
  if (!Base64Decode(base64, &bytes) || bytes.empty()) return false;
  // bytes is declared before the COM objects, so it is destroyed after them; the stream reads
  // straight from its memory.
  ComPtr<IWICStream> stream;
  if (FAILED(factory_->CreateStream(stream.put()))) return false;
  if (FAILED(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()))))
    return false;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory_->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                               decoder.put())))
    return false;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return false;
  ComPtr<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, converted.put())))
    return false;
  UINT w = 0, h = 0;
  // A zero or oversized dimension is rejected before any allocation.
  if (FAILED(converted->GetSize(&w, &h)) || w == 0 || h == 0 || w > 16384 || h > 16384)
    return false;
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  // Rows are w * 4 bytes with no padding. For 800 by 600 this is 3200-byte rows and 1,920,000
  // bytes, and CopyPixels with a null rectangle fills all of them.
  out->pixels.resize(static_cast<size_t>(w) * h * 4);
  return SUCCEEDED(converted->CopyPixels(nullptr, w * 4, static_cast<UINT>(out->pixels.size()),
                                         out->pixels.data()));
}

}  // namespace korvac::runtime

// The browser's exact picture of a still page (see exact_picture.h).
#include <memory>

#include "browser/browser_impl.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"

namespace korvac::runtime {

std::shared_ptr<void> BrowserImpl::BridgeCallUnderWay() {
  ++bridge_calls_;
  CefRefPtr<BrowserImpl> self(this);
  return std::shared_ptr<void>(nullptr, [self](void*) { --self->bridge_calls_; });
}

void BrowserImpl::CaptureWhenStill(uint64_t generation) {
  Runtime* runtime = Runtime::Get();
  if (!runtime) return;
  CefRefPtr<BrowserImpl> self(this);
  runtime->ui().Post([self, generation] { self->CaptureExactPicture(generation); },
                     exact_.settle_ms());
}

void BrowserImpl::CaptureExactPicture(uint64_t generation) {
  Runtime* runtime = Runtime::Get();
  if (!runtime || !runtime->engine_alive() || state() == State::Closed || !hwnd_) return;
  // A page whose thread waits, on a bridge call or in a dialog, draws
  // nothing new, and a page still loading is about to change: it is looked
  // at again once it has been still for another while.
  if (bridge_calls_ > 0 || dialog_ || loading_) {
    if (exact_.WantsCapture(generation)) CaptureWhenStill(generation);
    return;
  }
  uint64_t capture = 0;
  if (!exact_.StartCapture(generation, &capture)) return;
  CefRefPtr<BrowserImpl> self(this);
  const int width = width_, height = height_;
  // The viewport as the engine composited it, at the device scale the page
  // is laid out with (one device pixel per CSS pixel, see ApplyViewport).
  runtime->devtools().Send(
      "Page.captureScreenshot",
      {{"format", "png"}, {"fromSurface", true}, {"captureBeyondViewport", false},
       {"optimizeForSpeed", true}},
      session(), [self, capture, width, height](const Json& result, const Json& error) {
        Runtime* r = Runtime::Get();
        if (!r) return;
        std::string data = error.is_null() ? Str(result, "data") : std::string();
        // Decoded away from the protocol's reader, which carries the bridge,
        // and from the UI thread, which takes the user's input.
        r->background().Post([self, capture, width, height, data = std::move(data)] {
          auto picture = std::make_shared<Picture>();
          if (data.empty() || !self->exact_.decoder().Decode(data, picture.get())) picture.reset();
          if (picture && (picture->width != width || picture->height != height)) picture.reset();
          if (Runtime* rt = Runtime::Get())
            rt->ui().Post([self, capture, picture] { self->EndExactPicture(capture, picture); });
        });
      });
  runtime->ui().Post([self, capture] { self->EndExactPicture(capture, nullptr, true); },
                     ExactPicture::kLimitMs);
}

void BrowserImpl::EndExactPicture(uint64_t capture, std::shared_ptr<Picture> picture,
                                  bool timed_out) {
  if (!exact_.EndCapture(capture)) return;
  if (timed_out) LOG(WARNING) << "Browser " << id_ << ": the page's exact picture did not come in time";
  const bool current = exact_.CaptureCurrent();
  // A viewport change that waited for the capture goes out now; the
  // capture, of the old viewport, is not shown.
  if (exact_.ReleaseViewport()) {
    if (state() != State::Closed) ChangeViewport();
    return;
  }
  if (!hwnd_ || state() == State::Closed) return;
  if (!current) {
    // A newer picture came while this one was taken; its own pause may have
    // passed meanwhile, so it is waited for afresh.
    if (!exact_.exact_shown()) CaptureWhenStill(exact_.generation());
    return;
  }
  // A capture of another size than the viewport belongs to a viewport being
  // changed: the screencast's next picture follows.
  if (!picture || picture->width != width_ || picture->height != height_) {
    if (!picture && !timed_out) LOG(WARNING) << "Browser " << id_ << ": the page's exact picture could not be taken";
    return;
  }
  screencast_.Replace(picture.get());
  exact_.ExactShown();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

}  // namespace korvac::runtime

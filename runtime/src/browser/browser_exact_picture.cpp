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
                     ExactPicture::kSettleMs);
}

void BrowserImpl::CaptureExactPicture(uint64_t generation) {
  Runtime* runtime = Runtime::Get();
  if (!runtime || !runtime->engine_alive() || state() == State::Closed || !hwnd_) return;
  // A page whose thread waits, on a bridge call or in a dialog, draws
  // nothing new, and a capture would wait with it: the page is looked at
  // again once it has been still for another while.
  if (bridge_calls_ > 0 || dialog_) {
    if (exact_.WantsCapture(generation)) CaptureWhenStill(generation);
    return;
  }
  if (!exact_.StartCapture(generation)) return;
  CefRefPtr<BrowserImpl> self(this);
  // The viewport as the engine composited it, at the device scale the page
  // is laid out with (one device pixel per CSS pixel, see ApplyViewport).
  runtime->devtools().Send(
      "Page.captureScreenshot",
      {{"format", "png"}, {"fromSurface", true}, {"captureBeyondViewport", false},
       {"optimizeForSpeed", true}},
      session(), [self, width = width_, height = height_](const Json& result, const Json& error) {
        Runtime* r = Runtime::Get();
        if (!r) return;
        std::string data = error.is_null() ? Str(result, "data") : std::string();
        // Decoded away from the protocol's reader, which carries the bridge.
        r->background().Post([self, width, height, data = std::move(data)] {
          auto picture = std::make_shared<Picture>();
          if (data.empty() || !self->exact_.decoder().Decode(data, picture.get())) picture.reset();
          if (Runtime* rt = Runtime::Get())
            rt->ui().Post([self, picture, width, height] {
              self->ShowExactPicture(picture, width, height);
            });
        });
      });
}

void BrowserImpl::ShowExactPicture(std::shared_ptr<Picture> picture, int width, int height) {
  const bool current = exact_.FinishCapture();
  if (!hwnd_ || state() == State::Closed) return;
  // The engine may put back the viewport it had when a capture started once
  // the capture is done: a window resized meanwhile sets its size again.
  if (width != width_ || height != height_) RestartViewport();
  if (!current) {
    // A newer picture came while this one was taken; its own pause may have
    // passed meanwhile, so it is waited for afresh.
    if (!exact_.exact_shown()) CaptureWhenStill(exact_.generation());
    return;
  }
  // A capture of another size than the viewport belongs to a viewport being
  // changed: the screencast's next picture follows. One of the viewport's
  // size is the page as it is, also when the screencast has not sent that
  // size yet.
  if (!picture || picture->width != width_ || picture->height != height_) {
    if (!picture) LOG(WARNING) << "The page's exact picture could not be taken";
    return;
  }
  screencast_.Replace(picture.get());
  exact_.ExactShown();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

}  // namespace korvac::runtime

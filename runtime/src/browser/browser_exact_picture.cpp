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
  // nothing new: the page is looked at again once it has been still for
  // another while.
  if (bridge_calls_ > 0 || dialog_) {
    if (exact_.WantsCapture(generation)) CaptureWhenStill(generation);
    return;
  }
  uint64_t request = 0;
  if (!exact_.StartCapture(generation, &request)) return;
  RestartScreencast(true);
  CefRefPtr<BrowserImpl> self(this);
  runtime->ui().Post(
      [self, request] {
        if (!self->exact_.GiveUp(request) || self->state() == State::Closed) return;
        LOG(WARNING) << "The page's exact picture did not come in time";
        self->RestartScreencast(false);
      },
      ExactPicture::kLimitMs);
}

void BrowserImpl::OnLosslessPicture(std::string data) {
  // One that comes after it was given up on is not waited for by anyone.
  if (!exact_.TakeLossless()) return;
  // Back to JPEG at once: the page may change again, and its changes come
  // at the screencast's usual rate. The engine sends the page's picture
  // again as the screencast starts; unchanged, it replaces nothing.
  RestartScreencast(false);
  Runtime* runtime = Runtime::Get();
  if (!runtime) return;
  CefRefPtr<BrowserImpl> self(this);
  // Decoded away from the UI thread, which takes the user's input.
  runtime->background().Post([self, data = std::move(data)] {
    auto picture = std::make_shared<Picture>();
    if (!self->exact_.decoder().Decode(data, picture.get())) picture.reset();
    if (Runtime* r = Runtime::Get()) r->ui().Post([self, picture] { self->ShowExactPicture(picture); });
  });
}

void BrowserImpl::ShowExactPicture(std::shared_ptr<Picture> picture) {
  const bool current = exact_.FinishLossless();
  if (!hwnd_ || state() == State::Closed) return;
  if (!current) {
    // A newer picture came while this one was decoded; its own pause may
    // have passed meanwhile, so it is waited for afresh.
    if (!exact_.exact_shown()) CaptureWhenStill(exact_.generation());
    return;
  }
  // A picture of another size than the viewport belongs to a viewport being
  // changed: the screencast's next picture follows.
  if (!picture || picture->width != width_ || picture->height != height_) {
    if (!picture) LOG(WARNING) << "The page's exact picture could not be decoded";
    return;
  }
  screencast_.Replace(picture.get());
  exact_.ExactShown();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

}  // namespace korvac::runtime

#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "browser/frame_decoder.h"

namespace korvac::runtime {

// A still page shown exactly as the engine renders it. The screencast's
// pictures are JPEG, which smears small text and coloured edges; once they
// stop coming for a moment, the browser captures the viewport once without
// loss (PNG) and puts that picture in place of the last one. Animation keeps
// the screencast's rate: a capture is asked for only after a pause, and one
// that comes back after a newer picture is dropped.
//
// While the engine takes a capture it lays the page out with viewport
// settings of its own and, when done, puts back the ones it found: a
// viewport change sent meanwhile would be undone, and the page would get
// its old size back. So a viewport change waits until the capture is back
// (or given up on), and a capture is not asked for while one waits.
//
// This is the bookkeeping; BrowserImpl asks for the capture, shows it and
// sends the viewport. UI thread, except the decoder (the background thread,
// one capture at a time).
class ExactPicture {
 public:
  // How long the screencast must be silent before the page counts as still:
  // kSettleMs, doubled after each capture that a newer picture overtook (the
  // page was animating, and a capture in each of its pauses would slow it
  // down further: on a busy machine an animation may send a picture only
  // every few hundred milliseconds), up to kMaxSettleMs, and kSettleMs again
  // once a capture shows the page as it is.
  static constexpr long long kSettleMs = 60;
  static constexpr long long kMaxSettleMs = 960;
  // How long a capture may take; one that does not come back in time is
  // given up on (the screencast's picture stays) and a held viewport change
  // goes out.
  static constexpr long long kLimitMs = 3000;

  // A screencast picture (base64) is about to be shown. False when it is the
  // latest one sent again, which is what a capture may make the engine do:
  // nothing changed, so nothing is decoded and an exact picture stays.
  bool Changes(const std::string& data) const { return data != lossy_; }

  // The screencast picture is shown; returns its number, which the check for
  // silence after it carries.
  uint64_t LossyShown(std::string data) {
    lossy_ = std::move(data);
    exact_shown_ = false;
    return ++generation_;
  }
  uint64_t generation() const { return generation_; }
  // How long to wait for silence after the latest picture.
  long long settle_ms() const { return settle_ms_; }
  bool exact_shown() const { return exact_shown_; }

  // Whether picture number `generation` is still the latest, not exact yet,
  // not being captured and no viewport change waits.
  bool WantsCapture(uint64_t generation) const {
    return generation == generation_ && !exact_shown_ && !capturing_ && !viewport_held_;
  }
  // The screencast has been silent since picture number `generation`: true
  // when a capture is to be asked for now. `*capture` is the number its
  // answer and its time limit carry.
  bool StartCapture(uint64_t generation, uint64_t* capture) {
    if (!WantsCapture(generation)) return false;
    capturing_ = true;
    capture_of_ = generation;
    *capture = ++captures_;
    return true;
  }
  bool capturing() const { return capturing_; }
  // Capture number `capture` came back, or its time ran out: false when it
  // is no longer the one waited for (answered or given up on before).
  bool EndCapture(uint64_t capture) {
    if (!capturing_ || capture != captures_) return false;
    capturing_ = false;
    return true;
  }
  // Whether the capture that ended shows the page as it is: no newer
  // screencast picture came meanwhile, and no viewport change is on its way.
  // A newer picture makes the page wait longer before the next capture.
  bool CaptureCurrent() {
    if (capture_of_ != generation_) settle_ms_ = std::min(2 * settle_ms_, kMaxSettleMs);
    return capture_of_ == generation_ && !exact_shown_ && !viewport_held_;
  }

  // A viewport change waits for the capture under way.
  void HoldViewport() { viewport_held_ = true; }
  // Whether one waited; it goes out now.
  bool ReleaseViewport() {
    const bool held = viewport_held_;
    viewport_held_ = false;
    return held;
  }

  void ExactShown() {
    settle_ms_ = kSettleMs;
    exact_shown_ = true;
    unpainted_ = true;
  }
  // The window drew its picture; the first drawing of an exact one is when
  // the user sees it.
  void OnPainted() {
    if (!unpainted_) return;
    unpainted_ = false;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    painted_at_ = now.QuadPart;
  }
  // QueryPerformanceCounter when the exact picture was first drawn; 0 while
  // the window shows a screencast picture.
  LONGLONG painted_at() const { return exact_shown_ && !unpainted_ ? painted_at_ : 0; }

  FrameDecoder& decoder() { return decoder_; }

 private:
  std::string lossy_;  // the latest screencast picture shown
  uint64_t generation_ = 0;
  long long settle_ms_ = kSettleMs;
  uint64_t captures_ = 0;
  uint64_t capture_of_ = 0;  // the generation the latest capture was asked for after
  bool capturing_ = false;
  bool viewport_held_ = false;
  bool exact_shown_ = false;
  bool unpainted_ = false;
  LONGLONG painted_at_ = 0;
  FrameDecoder decoder_;  // background thread
};

}  // namespace korvac::runtime

#pragma once

#include <windows.h>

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
// This is the bookkeeping; BrowserImpl asks for the capture and shows it.
// UI thread, except the decoder (the background thread, one capture at a
// time).
class ExactPicture {
 public:
  // How long the screencast must be silent before the page counts as still.
  static constexpr long long kSettleMs = 60;

  // A screencast picture (base64) is about to be shown. False when it is the
  // latest one sent again, which is what a capture makes the engine do:
  // nothing changed, so nothing is decoded, a capture under way stays valid
  // and an exact picture stays in place.
  bool Changes(const std::string& data) const { return data != lossy_; }

  // The screencast picture is shown; returns its number, which the check for
  // silence after it carries.
  uint64_t LossyShown(std::string data) {
    lossy_ = std::move(data);
    exact_shown_ = false;
    return ++generation_;
  }
  uint64_t generation() const { return generation_; }
  bool exact_shown() const { return exact_shown_; }

  // Whether picture number `generation` is still the latest, not exact yet
  // and not being captured.
  bool WantsCapture(uint64_t generation) const {
    return generation == generation_ && !exact_shown_ && !capturing_;
  }
  // The screencast has been silent since picture number `generation`: true
  // when a capture is to be asked for now (none is under way, and that
  // picture is still the latest and not exact yet).
  bool StartCapture(uint64_t generation) {
    if (!WantsCapture(generation)) return false;
    capturing_ = true;
    capture_of_ = generation;
    return true;
  }
  // The capture came back: true when it still shows the page as it is (no
  // newer screencast picture came meanwhile).
  bool FinishCapture() {
    capturing_ = false;
    return capture_of_ == generation_ && !exact_shown_;
  }
  void ExactShown() {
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
  uint64_t capture_of_ = 0;
  bool exact_shown_ = false;
  bool capturing_ = false;
  bool unpainted_ = false;
  LONGLONG painted_at_ = 0;
  FrameDecoder decoder_;  // background thread
};

}  // namespace korvac::runtime

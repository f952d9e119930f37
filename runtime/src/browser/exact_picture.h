#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "browser/frame_decoder.h"

namespace korvac::runtime {

// A still page shown exactly as the engine renders it. The screencast's
// pictures are JPEG, which smears small text and coloured edges; once they
// stop coming for a moment, the browser asks the screencast for one lossless
// (PNG) picture of the page as it is and puts it in place of the last one,
// then goes back to JPEG. The lossless picture is a picture of the same
// stream, in its order: nothing else of the page is touched (a screenshot
// would emulate the viewport again for its own sake and put back the one it
// found when done, so a window resized meanwhile would get its old size
// back and the page resize events it never asked for). Animation keeps the
// screencast's rate: the lossless picture is asked for only after a pause.
//
// This is the bookkeeping; BrowserImpl switches the screencast and shows
// the picture. UI thread, except the decoder (the background thread, one
// picture at a time).
class ExactPicture {
 public:
  // How long the screencast must be silent before the page counts as still:
  // at least kSettleMs, and twice the time between its latest pictures when
  // they come in a stream (an animation on a busy machine may send one only
  // every few hundred milliseconds, and a lossless picture asked for in
  // each of its pauses would slow it down further), up to kMaxSettleMs.
  static constexpr long long kSettleMs = 60;
  static constexpr long long kMaxSettleMs = 500;
  // How long a lossless picture may take to come once asked for; one that
  // does not come in time is given up on, and the JPEG picture stays.
  static constexpr long long kLimitMs = 3000;

  // Whether a screencast picture (base64) is a lossless one.
  static bool IsLossless(const std::string& data) { return data.rfind("iVBORw0KGgo", 0) == 0; }

  // A JPEG picture is about to be shown. False when it is the latest one
  // sent again, which is what going back to JPEG makes the engine do:
  // nothing changed, so nothing is decoded and an exact picture stays.
  bool Changes(const std::string& data) const { return data != lossy_; }

  // The JPEG picture is shown; returns its number, which the check for
  // silence after it carries.
  uint64_t LossyShown(std::string data) {
    lossy_ = std::move(data);
    exact_shown_ = false;
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG since = now - shown_at_;
    shown_at_ = now;
    // A picture long after the one before is a page that changed once.
    settle_ms_ = since < static_cast<ULONGLONG>(kMaxSettleMs)
                     ? std::clamp<long long>(2 * static_cast<long long>(since), kSettleMs,
                                             kMaxSettleMs)
                     : kSettleMs;
    return ++generation_;
  }
  uint64_t generation() const { return generation_; }
  // How long to wait for silence after the latest picture.
  long long settle_ms() const { return settle_ms_; }

  // Whether picture number `generation` is still the latest, not exact yet
  // and no lossless picture is on its way.
  bool WantsCapture(uint64_t generation) const {
    return generation == generation_ && !exact_shown_ && !asked_ && !decoding_;
  }
  // The screencast has been silent since picture number `generation`: true
  // when a lossless picture is to be asked for now. `*request` is the number
  // the time limit carries.
  bool StartCapture(uint64_t generation, uint64_t* request) {
    if (!WantsCapture(generation)) return false;
    asked_ = true;
    *request = ++requests_;
    return true;
  }
  // The time limit of request number `request` has passed: true when it is
  // still unanswered, and now given up on (the screencast goes back to JPEG).
  bool GiveUp(uint64_t request) {
    if (!asked_ || request != requests_) return false;
    asked_ = false;
    return true;
  }
  // The screencast starts afresh in JPEG (the viewport changed): a lossless
  // picture asked for is not waited for any longer.
  void Forget() { asked_ = false; }

  // A lossless picture came: true when it was asked for and is to be
  // decoded (then the screencast goes back to JPEG); one that comes late,
  // after it was given up on, is dropped.
  bool TakeLossless() {
    if (!asked_) return false;
    asked_ = false;
    decoding_ = true;
    lossless_of_ = generation_;
    return true;
  }
  // The lossless picture is decoded: true when it still shows the page as it
  // is (no newer JPEG picture came after it).
  bool FinishLossless() {
    decoding_ = false;
    return lossless_of_ == generation_ && !exact_shown_;
  }
  void ExactShown() {
    exact_shown_ = true;
    unpainted_ = true;
  }
  bool exact_shown() const { return exact_shown_; }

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
  std::string lossy_;  // the latest JPEG picture shown
  uint64_t generation_ = 0;
  ULONGLONG shown_at_ = 0;  // GetTickCount64 when the latest picture came
  long long settle_ms_ = kSettleMs;
  uint64_t requests_ = 0;
  uint64_t lossless_of_ = 0;  // the generation a lossless picture came after
  bool asked_ = false;        // a lossless picture is on its way
  bool decoding_ = false;     // one is being decoded
  bool exact_shown_ = false;
  bool unpainted_ = false;
  LONGLONG painted_at_ = 0;
  FrameDecoder decoder_;  // background thread
};

}  // namespace korvac::runtime

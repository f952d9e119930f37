#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/frame_decoder.h"
#include "protocol/json_util.h"

namespace korvac::runtime {

// Carries a page's screencast pictures from the protocol reader to the
// window: only the latest picture not yet taken is kept, the UI thread takes
// it and decodes it into reused memory, and each new picture drawn is
// counted once.
class ScreencastPipeline {
 public:
  ScreencastPipeline();
  ~ScreencastPipeline();

  // Pictures have been asked for (a resized page asks again).
  void MarkStarted() { started_ = true; }
  bool started() const { return started_; }

  // The engine keeps at most two pictures unacknowledged, and counts every
  // one it sent: a picture dropped unacknowledged would slow the screencast
  // down for good (one left it the time of a round trip per picture; two
  // would stop it). A picture the UI thread takes is acknowledged then; one
  // that a newer picture replaces before it is taken is acknowledged at
  // once, so that the engine goes on making the next while the UI thread
  // catches up, but only once between two takes: while the UI thread takes
  // none, the engine soon makes none, and the others wait for the next take.
  struct Offered {
    bool ask_ui = false;        // the UI thread is to be asked to take it
    bool ack_dropped = false;   // dropped_ack is to be acknowledged now
    long long dropped_ack = 0;
  };
  // Reader thread: a Page.screencastFrame event.
  Offered Offer(const Json& params);
  // UI thread: takes the latest picture's data and the engine's numbers for
  // the acknowledgements now due (its own, after those of the pictures it
  // replaced that are still unacknowledged). False when there is none
  // (taken already).
  bool Take(std::string* data, std::vector<long long>* acks);
  // UI thread: decodes data into the current picture; false, and the current
  // picture kept, when it cannot be decoded. `*changed` is the part of the
  // picture that differs from the one before.
  bool Decode(const std::string& data, PictureRect* changed);
  const Picture* picture() const { return picture_.width ? &picture_ : nullptr; }
  // UI thread: shows another picture of the page as it is (the exact one of
  // a still page) in place of the current one, taking its memory.
  void Replace(Picture* picture) { std::swap(picture_, *picture); }
  // UI thread: the current picture was drawn.
  void OnPainted();
  unsigned painted_frames() const { return painted_frames_; }
  LONGLONG last_frame_time() const { return last_frame_time_; }

 private:
  std::atomic<bool> started_{false};
  // UI thread.
  std::unique_ptr<FrameDecoder> decoder_;
  Picture picture_;
  Picture spare_;       // the one before, whose memory the next one takes
  bool fresh_ = false;  // decoded, not drawn yet
  unsigned painted_frames_ = 0;
  LONGLONG last_frame_time_ = 0;  // QueryPerformanceCounter at the last new picture

  static constexpr size_t kMaxWaitingAcks = 16;
  std::mutex mutex_;  // guards the members below
  std::string pending_;  // latest picture not yet taken
  long long pending_ack_ = 0;
  bool has_pending_ = false;
  std::vector<long long> dropped_acks_;  // of the pictures it replaced, not acknowledged
  bool dropped_acked_ = false;  // a dropped picture acknowledged since the last take
  bool take_posted_ = false;
};

}  // namespace korvac::runtime

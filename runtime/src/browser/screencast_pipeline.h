#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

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

  // Reader thread: a Page.screencastFrame event. True when the UI thread is
  // to be asked to take it (it is not already asked). When it takes the
  // place of a picture the UI thread has not taken, `*dropped_ack` is that
  // picture's number for its acknowledgement, which is to be sent at once
  // (otherwise 0): the engine keeps at most two pictures unacknowledged and
  // counts every one it sent, so each picture dropped unacknowledged would
  // slow the screencast down for good (one left it the time of a round
  // trip per picture; two would stop it).
  bool Offer(const Json& params, long long* dropped_ack);
  // UI thread: takes the latest picture's data and the engine's number for
  // its acknowledgement; false when there is none (taken already).
  bool Take(std::string* data, long long* ack);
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

  std::mutex mutex_;  // guards the members below
  std::string pending_;  // latest picture not yet taken
  long long pending_ack_ = 0;
  bool has_pending_ = false;
  bool take_posted_ = false;
};

}  // namespace korvac::runtime

#include "browser/screencast_pipeline.h"

#include <utility>

namespace korvac::runtime {

ScreencastPipeline::ScreencastPipeline() = default;
ScreencastPipeline::~ScreencastPipeline() = default;

bool ScreencastPipeline::Offer(const Json& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_ = Str(params, "data");
  pending_ack_ = Int(params, "sessionId");
  bool post = !take_posted_;
  take_posted_ = true;
  return post;
}

void ScreencastPipeline::Take(std::string* data, long long* ack) {
  std::lock_guard<std::mutex> lock(mutex_);
  data->clear();
  data->swap(pending_);
  *ack = pending_ack_;
  take_posted_ = false;
}

bool ScreencastPipeline::Decode(const std::string& data) {
  if (!decoder_) decoder_ = std::make_unique<FrameDecoder>();
  // Pictures are decoded into the previous one's memory: under Wine, memory
  // of this size freed and taken again costs a page fault per page.
  if (!decoder_->Decode(data, &spare_)) return false;
  std::swap(picture_, spare_);
  fresh_ = true;
  return true;
}

void ScreencastPipeline::OnPainted() {
  // Repaints of the same picture (the window uncovered, resized) are not frames.
  if (!fresh_) return;
  fresh_ = false;
  ++painted_frames_;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  last_frame_time_ = now.QuadPart;
}

}  // namespace korvac::runtime

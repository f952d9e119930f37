#include "browser/screencast_pipeline.h"

#include <utility>

namespace korvac::runtime {

ScreencastPipeline::ScreencastPipeline() = default;
ScreencastPipeline::~ScreencastPipeline() = default;

ScreencastPipeline::Offered ScreencastPipeline::Offer(const Json& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  Offered offered;
  if (has_pending_) {
    if (!dropped_acked_) {
      dropped_acked_ = true;
      offered.ack_dropped = true;
      offered.dropped_ack = pending_ack_;
    } else if (dropped_acks_.size() < kMaxWaitingAcks) {
      // The engine sends no more than two unacknowledged, so this stays
      // short; kept short whatever it sends.
      dropped_acks_.push_back(pending_ack_);
    }
  }
  pending_ = Str(params, "data");
  pending_ack_ = Int(params, "sessionId");
  has_pending_ = true;
  offered.ask_ui = !take_posted_;
  take_posted_ = true;
  return offered;
}

bool ScreencastPipeline::Take(std::string* data, std::vector<long long>* acks) {
  std::lock_guard<std::mutex> lock(mutex_);
  take_posted_ = false;
  if (!has_pending_) return false;
  has_pending_ = false;
  data->clear();
  data->swap(pending_);
  acks->clear();
  acks->swap(dropped_acks_);
  acks->push_back(pending_ack_);
  dropped_acked_ = false;
  return true;
}

bool ScreencastPipeline::Decode(const std::string& data, PictureRect* changed) {
  if (!decoder_) decoder_ = std::make_unique<FrameDecoder>();
  // Pictures are decoded into the previous one's memory: under Wine, memory
  // of this size freed and taken again costs a page fault per page.
  if (!decoder_->Decode(data, &spare_, &picture_, changed)) return false;
  std::swap(picture_, spare_);
  // A picture that looks as the one before is no new frame.
  if (!changed->empty()) fresh_ = true;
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

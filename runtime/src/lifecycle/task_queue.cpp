#include "lifecycle/task_queue.h"

namespace korvac::runtime {

void TaskQueue::Post(Task task, long long delay_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (delay_ms <= 0)
      ready_.push_back(std::move(task));
    else
      delayed_.emplace(Clock::now() + std::chrono::milliseconds(delay_ms), std::move(task));
  }
  Wake();
}

DWORD TaskQueue::RunDue() {
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto now = Clock::now();
      while (!delayed_.empty() && delayed_.begin()->first <= now) {
        ready_.push_back(std::move(delayed_.begin()->second));
        delayed_.erase(delayed_.begin());
      }
      if (ready_.empty()) {
        if (delayed_.empty()) return INFINITE;
        auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(delayed_.begin()->first - now);
        return static_cast<DWORD>(wait.count() + 1);
      }
      task = std::move(ready_.front());
      ready_.pop_front();
    }
    if (task) task();
  }
}

WorkerThread::WorkerThread() : thread_([this] { Run(); }) {
  // The id is needed by IsCurrent() before any task runs.
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return thread_id() != 0; });
}

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
}

void WorkerThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

void WorkerThread::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    SetThread(GetCurrentThreadId());
  }
  cv_.notify_all();
  for (;;) {
    DWORD wait = RunDue();
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return;
    if (!woken_) {
      if (wait == INFINITE)
        cv_.wait(lock, [this] { return woken_ || stop_; });
      else
        cv_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return woken_ || stop_; });
    }
    woken_ = false;
    if (stop_) return;
  }
}

}  // namespace korvac::runtime

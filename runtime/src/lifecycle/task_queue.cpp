/*
 * A task queue keeps ready tasks in order and delayed ones by due time. Post adds a task and calls
 * Wake; RunDue runs everything due and returns how long until the next delayed task is due.
 * WorkerThread drives the queue on its own thread: Run alternates RunDue with a sleep on a
 * condition variable, which Wake, Stop or the returned timeout ends.
 */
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
        // Rounded up by one so the sleep does not end before the task is due: 2.6 ms left
        // truncates to 2, and the wait becomes 3.
        return static_cast<DWORD>(wait.count() + 1);
      }
      task = std::move(ready_.front());
      ready_.pop_front();
    }
    // Runs outside the lock, so a task can Post; tasks it posts run in this same pass.
    if (task) task();
  }
}

WorkerThread::WorkerThread() : thread_([this] { Run(); }) {
  // The id is needed by IsCurrent() before any task runs.
  AcquireSRWLockExclusive(&wake_lock_);
  while (thread_id() == 0) SleepConditionVariableSRW(&wake_, &wake_lock_, INFINITE, 0);
  ReleaseSRWLockExclusive(&wake_lock_);
}

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::Stop() {
  AcquireSRWLockExclusive(&wake_lock_);
  stop_ = true;
  ReleaseSRWLockExclusive(&wake_lock_);
  WakeAllConditionVariable(&wake_);
  // Stop called on the worker itself does not join its own thread. A second Stop, as from the
  // destructor, finds nothing to join.
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
}

void WorkerThread::Wake() {
  AcquireSRWLockExclusive(&wake_lock_);
  woken_ = true;
  ReleaseSRWLockExclusive(&wake_lock_);
  WakeConditionVariable(&wake_);
}

void WorkerThread::Run() {
  AcquireSRWLockExclusive(&wake_lock_);
  SetThread(GetCurrentThreadId());
  ReleaseSRWLockExclusive(&wake_lock_);
  WakeAllConditionVariable(&wake_);
  for (;;) {
    DWORD wait = RunDue();
    AcquireSRWLockExclusive(&wake_lock_);
    if (!woken_ && !stop_) {
      // A timed sleep that ends early only makes RunDue look again; an
      // untimed one ends on Wake or Stop, not on a spurious wake-up.
      if (wait == INFINITE) {
        while (!woken_ && !stop_) SleepConditionVariableSRW(&wake_, &wake_lock_, INFINITE, 0);
      } else {
        SleepConditionVariableSRW(&wake_, &wake_lock_, wait, 0);
      }
    }
    // A Wake that came while RunDue ran is cleared only after it has kept the loop from sleeping,
    // so no posted task waits for the next timeout.
    woken_ = false;
    const bool stop = stop_;
    ReleaseSRWLockExclusive(&wake_lock_);
    // Tasks still queued when Stop is seen are never run.
    if (stop) return;
  }
}

}  // namespace korvac::runtime

#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace korvac::runtime {

using Task = std::function<void()>;

// A thread that runs posted tasks in order, with optional delays. The UI
// thread runs its queue from its message loop instead (UiThread).
class TaskQueue {
 public:
  TaskQueue() = default;
  virtual ~TaskQueue() = default;

  void Post(Task task, long long delay_ms = 0);
  bool IsCurrent() const { return GetCurrentThreadId() == thread_id_; }
  DWORD thread_id() const { return thread_id_; }

 protected:
  // Runs every task that is due; returns ms until the next delayed one, or
  // INFINITE.
  DWORD RunDue();
  virtual void Wake() = 0;
  void SetThread(DWORD id) { thread_id_ = id; }

  std::mutex mutex_;

 private:
  using Clock = std::chrono::steady_clock;
  std::deque<Task> ready_;
  std::multimap<Clock::time_point, Task> delayed_;
  std::atomic<DWORD> thread_id_{0};
};

// A queue with a thread of its own: the renderer thread and the background
// thread. It sleeps on the system's own condition variable: the C++ one is
// made of semaphores in this C++ library, and waking a sleeping thread
// through them took trips to the system (under Wine, to its server) on the
// path of every bridge call.
class WorkerThread : public TaskQueue {
 public:
  WorkerThread();
  ~WorkerThread() override;
  void Stop();

 private:
  void Wake() override;
  void Run();

  SRWLOCK wake_lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  bool stop_ = false;   // guarded by wake_lock_, like woken_
  bool woken_ = false;
  std::thread thread_;
};

}  // namespace korvac::runtime

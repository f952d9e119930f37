#pragma once

#include <atomic>

namespace korvac::runtime {

// Where a browser is on its way from its window's creation to its close, and
// what each request to close asks of it in that state. Changed on the UI
// thread only; the state may be read on any thread.
class CloseState {
 public:
  enum class State { Creating, Open, Closing, Closed };
  enum class Action {
    kNone,           // nothing to do
    kBeginClose,     // dismiss the page's dialog, ask the client, then destroy the window
    kDestroyWindow,  // destroy the window now
  };

  State state() const { return state_; }
  void OnWindowCreated() { state_ = State::Open; }
  // The client or the runtime closes the browser; forced, a close already
  // under way destroys the window without waiting for the client.
  Action RequestClose(bool force);
  // The user closes the window: the first time as a close request, again
  // while closing as the window's end.
  Action OnWindowCloseRequested();
  void OnWindowDestroyed() { state_ = State::Closed; }

 private:
  std::atomic<State> state_{State::Creating};
};

}  // namespace korvac::runtime

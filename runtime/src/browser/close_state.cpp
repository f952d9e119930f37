/*
 * Maps each close request to an action by the current state: a first request begins the close, and
 * later ones do nothing unless forced or repeated by the user.
 */
#include "browser/close_state.h"

namespace korvac::runtime {

CloseState::Action CloseState::RequestClose(bool force) {
  switch (state_) {
    case State::Closed:
      return Action::kNone;
    case State::Closing:
      return force ? Action::kDestroyWindow : Action::kNone;
    case State::Creating:
    case State::Open:
      break;
  }
  state_ = State::Closing;
  return Action::kBeginClose;
}

CloseState::Action CloseState::OnWindowCloseRequested() {
  // A second user close while closing destroys the window without waiting for the client.
  if (state_ == State::Closing) return Action::kDestroyWindow;
  return RequestClose(false);
}

}  // namespace korvac::runtime

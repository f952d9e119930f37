/*
 * Adapts a std::function to CefTask so a lambda can be posted to a thread; an empty function makes
 * Execute do nothing.
 */
#pragma once

#include <functional>

#include "include/cef_task.h"

// Posts a plain callable as a task.
class CefFunctionTask : public CefTask {
 public:
  explicit CefFunctionTask(std::function<void()> fn) : fn_(std::move(fn)) {}
  void Execute() override {
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
  IMPLEMENT_REFCOUNTING(CefFunctionTask);
};

inline CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> fn) {
  return new CefFunctionTask(std::move(fn));
}

/*
 * Declares tasks and the runners that queue them on the threads named by CefThreadId. A runner can
 * be fetched for the calling thread or for a given id, and the free functions post to a thread, or
 * test for it, by id directly. CefFunctionTask in cef_closure_task.h turns a std::function into a
 * task.
 */
#pragma once

#include "include/cef_base.h"

typedef cef_thread_id_t CefThreadId;

// A unit of work run on one of the runtime's threads.
class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

class CefTaskRunner : public virtual CefBaseRefCounted {
 public:
  CEF_EXPORT static CefRefPtr<CefTaskRunner> GetForCurrentThread();
  CEF_EXPORT static CefRefPtr<CefTaskRunner> GetForThread(CefThreadId threadId);

  virtual bool IsSame(CefRefPtr<CefTaskRunner> that) = 0;
  virtual bool BelongsToCurrentThread() = 0;
  virtual bool BelongsToThread(CefThreadId threadId) = 0;
  virtual bool PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) = 0;
};

CEF_EXPORT bool CefCurrentlyOn(CefThreadId threadId);
CEF_EXPORT bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
CEF_EXPORT bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms);

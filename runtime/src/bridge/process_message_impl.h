/*
 * Declares the runtime's CefProcessMessage: a wide-string name and a ListValueImpl argument list.
 * The list's read-only flag is the message's own, and every message reports itself valid.
 */
#pragma once

#include <string>

#include "include/cef_process_message.h"
#include "values/list_value_impl.h"

namespace korvac::runtime {

class ProcessMessageImpl : public CefProcessMessage {
 public:
  explicit ProcessMessageImpl(std::wstring name, CefRefPtr<ListValueImpl> args = nullptr);

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return args_->IsReadOnly(); }
  CefRefPtr<CefProcessMessage> Copy() override;
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override { return args_.get(); }

  // The message as delivered to the other side: its own copy, read-only.
  CefRefPtr<ProcessMessageImpl> FrozenCopy();

 private:
  std::wstring name_;
  // Never null after construction, because the constructor substitutes an empty list.
  CefRefPtr<ListValueImpl> args_;
  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace korvac::runtime

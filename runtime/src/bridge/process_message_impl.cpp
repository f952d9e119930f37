/*
 * Builds process messages as a name plus an argument list. A missing list becomes an empty one, so
 * GetArgumentList never returns null. Copy and FrozenCopy each wrap args_->Copy() in a new
 * message; FrozenCopy also marks that list read-only, which IsReadOnly then reports.
 */
#include "bridge/process_message_impl.h"

namespace korvac::runtime {

ProcessMessageImpl::ProcessMessageImpl(std::wstring name, CefRefPtr<ListValueImpl> args)
    : name_(std::move(name)), args_(args ? args : CefRefPtr<ListValueImpl>(new ListValueImpl())) {}

CefRefPtr<CefProcessMessage> ProcessMessageImpl::Copy() {
  CefRefPtr<CefListValue> copy = args_->Copy();
  return new ProcessMessageImpl(name_, static_cast<ListValueImpl*>(copy.get()));
}

CefRefPtr<ProcessMessageImpl> ProcessMessageImpl::FrozenCopy() {
  CefRefPtr<CefListValue> copy = args_->Copy();
  CefRefPtr<ListValueImpl> list = static_cast<ListValueImpl*>(copy.get());
  list->MakeReadOnly();
  return new ProcessMessageImpl(name_, list);
}

}  // namespace korvac::runtime

// The library's factory, answered with this runtime's message with an empty argument list.
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new korvac::runtime::ProcessMessageImpl(name.ToWString());
}

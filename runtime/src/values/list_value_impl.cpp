/*
 * Stores a list of null, bool, int, double or string values as pairs of a set flag and a variant.
 * An index that was never set reads as invalid, which is distinct from an explicit null. Each call
 * takes mutex_ for its whole duration. Reads past the end or of another type return a default
 * instead of failing. All writes go through Set or SetSize, which refuse once MakeReadOnly has
 * been called.
 */
#include "values/list_value_impl.h"

namespace korvac::runtime {

bool ListValueImpl::IsReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

void ListValueImpl::MakeReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  read_only_ = true;
}

std::vector<ListValueImpl::Entry> ListValueImpl::Entries() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Entry> out;
  for (auto& e : entries_) out.push_back(e.second);
  return out;
}

// Only another ListValueImpl can be equal. Each list's entries are snapshotted under its own lock
// in turn, never holding both locks at once. The comparison uses values only, so an unset entry
// and an explicit null compare equal.
bool ListValueImpl::IsEqual(CefRefPtr<CefListValue> that) {
  auto* other = dynamic_cast<ListValueImpl*>(that.get());
  if (!other) return false;
  if (other == this) return true;
  auto mine = Entries();
  return mine == other->Entries();
}

CefRefPtr<CefListValue> ListValueImpl::Copy() {
  CefRefPtr<ListValueImpl> copy = new ListValueImpl();
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the entries are copied, so a copy of a read-only list starts out writable.
  copy->entries_ = entries_;
  return copy.get();
}

bool ListValueImpl::SetSize(size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_) return false;
  // Growing appends unset entries that read as VTYPE_INVALID. Shrinking drops entries from the
  // end.
  entries_.resize(size);
  return true;
}

size_t ListValueImpl::GetSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

bool ListValueImpl::Clear() { return SetSize(0); }

bool ListValueImpl::Remove(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Later entries shift down by one, so Remove(0) on a list of three leaves the old indices 1 and
  // 2 at 0 and 1.
  if (read_only_ || index >= entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

CefValueType ListValueImpl::GetType(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= entries_.size() || !entries_[index].first) return VTYPE_INVALID;
  // The cases follow the order of the alternatives in Entry. An entry set to null holds monostate
  // (index 0) and falls to VTYPE_NULL.
  switch (entries_[index].second.index()) {
    case 1:
      return VTYPE_BOOL;
    case 2:
      return VTYPE_INT;
    case 3:
      return VTYPE_DOUBLE;
    case 4:
      return VTYPE_STRING;
    default:
      return VTYPE_NULL;
  }
}

bool ListValueImpl::GetBool(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= entries_.size()) return false;
  auto* v = std::get_if<bool>(&entries_[index].second);
  return v ? *v : false;
}

int ListValueImpl::GetInt(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= entries_.size()) return 0;
  auto* v = std::get_if<int>(&entries_[index].second);
  return v ? *v : 0;
}

double ListValueImpl::GetDouble(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= entries_.size()) return 0;
  if (auto* d = std::get_if<double>(&entries_[index].second)) return *d;
  // An int is widened, so after SetInt(i, 3), GetDouble(i) returns 3.0. GetInt does not convert
  // back from a double.
  if (auto* i = std::get_if<int>(&entries_[index].second)) return *i;
  return 0;
}

CefString ListValueImpl::GetString(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= entries_.size()) return CefString();
  auto* v = std::get_if<std::wstring>(&entries_[index].second);
  return v ? CefString(*v) : CefString();
}

bool ListValueImpl::Set(size_t index, Entry value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_) return false;
  // Setting past the end grows the list. SetBool(5, true) on an empty list gives size 6, with
  // indices 0 to 4 left unset.
  if (index >= entries_.size()) entries_.resize(index + 1);
  entries_[index] = {true, std::move(value)};
  return true;
}

bool ListValueImpl::SetNull(size_t index) { return Set(index, std::monostate()); }
bool ListValueImpl::SetBool(size_t index, bool value) { return Set(index, value); }
bool ListValueImpl::SetInt(size_t index, int value) { return Set(index, value); }
bool ListValueImpl::SetDouble(size_t index, double value) { return Set(index, value); }
bool ListValueImpl::SetString(size_t index, const CefString& value) {
  return Set(index, value.ToWString());
}

}  // namespace korvac::runtime

CefRefPtr<CefListValue> CefListValue::Create() { return new korvac::runtime::ListValueImpl(); }

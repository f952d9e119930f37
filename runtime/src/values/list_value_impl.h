#pragma once

#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "include/cef_values.h"

namespace korvac::runtime {

// A list of typed values that grows as entries are set; read-only once the
// message carrying it has been sent.
class ListValueImpl : public CefListValue {
 public:
  using Entry = std::variant<std::monostate, bool, int, double, std::wstring>;

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override;
  bool IsSame(CefRefPtr<CefListValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefListValue> that) override;
  CefRefPtr<CefListValue> Copy() override;
  bool SetSize(size_t size) override;
  size_t GetSize() override;
  bool Clear() override;
  bool Remove(size_t index) override;
  CefValueType GetType(size_t index) override;
  bool GetBool(size_t index) override;
  int GetInt(size_t index) override;
  double GetDouble(size_t index) override;
  CefString GetString(size_t index) override;
  bool SetNull(size_t index) override;
  bool SetBool(size_t index, bool value) override;
  bool SetInt(size_t index, int value) override;
  bool SetDouble(size_t index, double value) override;
  bool SetString(size_t index, const CefString& value) override;

  void MakeReadOnly();
  std::vector<Entry> Entries();

 private:
  bool Set(size_t index, Entry value);
  // An entry never set is "invalid"; one set to null is null.
  std::vector<std::pair<bool, Entry>> entries_;
  bool read_only_ = false;
  std::mutex mutex_;
  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

}  // namespace korvac::runtime

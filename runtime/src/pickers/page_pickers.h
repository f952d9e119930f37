#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "pickers/file_chooser.h"
#include "protocol/json_util.h"
#include "pickers/page_world.h"
#include "pickers/select_popup.h"

namespace korvac::runtime {

class BrowserImpl;

// What a browser's page cannot show by itself, as the engine runs without a
// screen: the lists of drop-down <select> elements (SelectPopup, told of by
// the runtime's page world) and the open dialog of file inputs
// (FileChooser, told of by the engine). Lives on the UI thread, but for
// OnSessionEvent.
class PagePickers {
 public:
  explicit PagePickers(BrowserImpl* browser);
  ~PagePickers();
  PagePickers(const PagePickers&) = delete;
  PagePickers& operator=(const PagePickers&) = delete;

  // In the page's set-up, before its first navigation; in_current_document
  // also sets up the document already there.
  void Attach(bool in_current_document);
  // Reader thread: true when the event was the pickers' alone.
  bool OnSessionEvent(const std::string& method, const Json& params);
  // The browser window's messages; true when an open list took the message.
  bool OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp);
  // The browser closes: an open list or dialog goes without an answer.
  void Dismiss();

 private:
  void OnSelect(const PageWorld::Message& message);
  void ShowList(const std::string& frame_id, int context, long long id, SelectList list,
                RECT anchor);
  void EndList(std::optional<int> option);
  void CloseList();
  void OnFileChooser(const Json& params);
  void RunFileChooser(long long node, const std::string& mode, const Json& described);

  BrowserImpl* browser_;
  PageWorld& world_;  // the browser's
  // The open list and the page's name for it.
  std::unique_ptr<SelectPopup> list_;
  std::string list_frame_;
  int list_context_ = 0;
  long long list_id_ = 0;
  // Mouse buttons whose press closed a list: their release is not the page's.
  int swallowed_buttons_ = 0;
  FileChooser files_;
  bool closing_ = false;
};

}  // namespace korvac::runtime

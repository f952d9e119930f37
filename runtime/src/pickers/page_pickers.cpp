/*
 * Serves two kinds of page popups for one browser: drop-down select lists and file-input dialogs.
 * Select requests arrive as page-world messages and become a SelectPopup anchored at the element's
 * window rectangle. Main-frame requests use the page's own numbers, and frame requests get the
 * engine's content quads. The popup's answer returns through EndList as a choose or close call
 * into the page script. File choosers arrive as session events, are checked against the node's
 * attributes and run in FileChooser, and the chosen paths go back with DOM.setFileInputFiles. Work
 * that starts on the reader thread or in engine replies is posted to the UI thread, and each step
 * rechecks closing_ and the browser state.
 */
#include "pickers/page_pickers.h"

#include <algorithm>
#include <cmath>

#include "browser/browser_impl.h"
#include "common/text.h"
#include "protocol/engine_process.h"
#include "include/base/cef_logging.h"
#include "lifecycle/runtime.h"
#include "pickers/select_list.js.h"
#include "pickers/select_picker.js.h"

namespace korvac::runtime {
namespace {

// Page coordinates further out than this are nonsense from a hostile page.
constexpr double kMaxCoordinate = 1e6;
// A page's accept attribute is read only this far.
constexpr size_t kMaxAccept = 4096;

// Accepts only finite values strictly inside plus or minus 1e6, so that the later casts to LONG
// and the bounding-box arithmetic stay in range.
bool Sane(double v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }

// Returns one bit per button (left 1, right 2, middle 4), so the result can be used directly as a
// mask on swallowed_buttons_. Non-button messages return 0.
int ButtonOf(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP: return 1;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: return 2;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: return 4;
  }
  return 0;
}

// Only the release messages. The presses and double-clicks counted by ButtonOf are what records a
// swallowed button.
bool IsButtonUp(UINT msg) {
  return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
}

// The value of an attribute in DOM.describeNode's flat name/value list.
bool Attribute(const Json& node, const char* name, std::string* value) {
  // describeNode lists attributes as [name, value, name, value, …]. Stepping by two while i + 1 is
  // less than the size ignores a trailing unpaired name.
  const Json& attributes = Field(node, "attributes");
  if (!attributes.is_array()) return false;
  for (size_t i = 0; i + 1 < attributes.size(); i += 2) {
    if (attributes[i].is_string() && attributes[i].get_ref<const std::string&>() == name) {
      // A null value pointer only tests whether the attribute is present. A match counts as found
      // even when its value is not a string, in which case *value keeps what it held before.
      if (value && attributes[i + 1].is_string()) *value = attributes[i + 1].get<std::string>();
      return true;
    }
  }
  return false;
}

}  // namespace

// The handlers capture the browser rather than this and reach the pickers through
// browser->pickers() when they run. That keeps them tied to the browser that the page world holds
// a reference to.
PagePickers::PagePickers(BrowserImpl* browser) : browser_(browser), world_(browser->world()) {
  world_.AddScript(kSelectListScript);
  world_.Handle("select", [browser](const PageWorld::Message& m) {
    browser->pickers().OnSelect(m);
  });
  world_.Handle("select-close", [browser](const PageWorld::Message& m) {
    PagePickers& self = browser->pickers();
    // A close from the page is ignored unless it names the list that is open now. The context and
    // the id must both match, so a stale close from an earlier list cannot close a newer one.
    if (self.list_ && m.context == self.list_context_ && Int(m.body, "id") == self.list_id_)
      self.CloseList();
  });
}

PagePickers::~PagePickers() = default;

void PagePickers::Attach(bool in_current_document) {
  // File inputs tell the runtime instead of opening a dialog the engine
  // cannot show; showPicker() of one asks the engine for the same.
  browser_->SendCommand("Page.setInterceptFileChooserDialog", {{"enabled", true}});
  browser_->SendCommand("Page.addScriptToEvaluateOnNewDocument",
                        {{"source", kSelectPickerScript}, {"runImmediately", in_current_document}});
}

// Runs on the reader thread, so it touches no picker state directly and posts that work to the UI
// thread. Context events return false so the page world and the browser still see them. The file
// chooser event is consumed.
bool PagePickers::OnSessionEvent(const std::string& method, const Json& params) {
  if (method == "Runtime.executionContextDestroyed" ||
      method == "Runtime.executionContextsCleared") {
    // The document of an open list went away (navigated, reloaded).
    const int context = static_cast<int>(Int(params, "executionContextId"));
    CefRefPtr<BrowserImpl> browser(browser_);
    // list_ and list_context_ are read only inside the posted task, on the UI thread. Clearing all
    // contexts closes any open list whatever its context.
    Runtime::Get()->ui().Post([browser, context, method] {
      PagePickers& self = browser->pickers();
      if (self.list_ && (method == "Runtime.executionContextsCleared" ||
                         context == self.list_context_))
        self.CloseList();
    });
  }
  if (method == "Page.fileChooserOpened") {
    CefRefPtr<BrowserImpl> browser(browser_);
    Runtime::Get()->ui().Post([browser, params] { browser->pickers().OnFileChooser(params); });
    return true;
  }
  return false;
}

void PagePickers::OnSelect(const PageWorld::Message& message) {
  // The page's showPicker() opened the engine's own list, which nobody
  // sees and which would take the page's keys: a key that reaches only
  // that list closes it (its release would reach the page, so only the
  // press is sent).
  if (Bool(message.body, "picker"))
    browser_->SendCommand("Input.dispatchKeyEvent", {{"type", "rawKeyDown"},
                                                    {"key", "Escape"},
                                                    {"code", "Escape"},
                                                    {"windowsVirtualKeyCode", VK_ESCAPE}});
  const long long id = Int(message.body, "id");
  const std::string frame = message.frame_id;
  const int context = message.context;
  // Tells the page script to give up on this list id, so the page is not left waiting for an
  // answer.
  auto refuse = [this, frame, id] {
    world_.Evaluate(frame, "korvacSelectList.close(" + std::to_string(id) + ")", true, nullptr);
  };
  // No list is shown while the browser closes, is not open, or has a missing or disabled window
  // (for example under a modal dialog).
  if (closing_ || browser_->state() != BrowserImpl::State::Open || !browser_->hwnd() ||
      !IsWindowEnabled(browser_->hwnd())) {
    refuse();
    return;
  }
  std::optional<SelectList> list = SelectList::FromMessage(message.body);
  if (!list) {
    refuse();
    return;
  }
  // Only one list at a time. Any open list is cancelled before the new one is placed.
  CloseList();
  if (frame == browser_->target_id()) {
    const double x = Num(message.body, "x"), y = Num(message.body, "y");
    const double w = Num(message.body, "w"), h = Num(message.body, "h");
    if (!Sane(x) || !Sane(y) || !Sane(w) || !Sane(h) || w < 0 || h < 0) {
      refuse();
      return;
    }
    // floor and ceil widen the rectangle to whole pixels. For example, x 10.4 and w 20.2 give left
    // 10 and right ceil(30.6) = 31.
    RECT anchor = {static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y)),
                   static_cast<LONG>(std::ceil(x + w)), static_cast<LONG>(std::ceil(y + h))};
    ShowList(frame, context, id, std::move(*list), anchor);
    return;
  }
  // In a frame, the page's own numbers are of the frame's view: the engine
  // says where the select is in the window.
  CefRefPtr<BrowserImpl> browser(browser_);
  // Shared so that the copyable callbacks below can carry the list, which is moved out only in the
  // final UI task.
  auto shared = std::make_shared<SelectList>(std::move(*list));
  world_.Evaluate(
      frame, "korvacSelectList.current(" + std::to_string(id) + ")", false,
      [browser, frame, context, id, shared](const Json& result, const Json& error) {
        const std::string object = Str(Field(result, "result"), "objectId");
        // A failed lookup ends silently. No list is shown, and the page gets no close call from
        // here.
        if (!error.is_null() || object.empty()) return;
        Runtime* runtime = Runtime::Get();
        if (!runtime) return;
        runtime->devtools().Send(
            "DOM.getContentQuads", {{"objectId", object}}, browser->session(),
            [browser, frame, context, id, shared](const Json& quads, const Json& failed) {
              const Json& list = Field(quads, "quads");
              if (!failed.is_null() || !list.is_array() || list.empty() ||
                  !list[0].is_array() || list[0].size() != 8)
                return;
              // The box starts inverted so that the first point sets all four edges. The 8 numbers
              // are the x and y of the quad's four corners.
              double left = kMaxCoordinate, top = kMaxCoordinate;
              double right = -kMaxCoordinate, bottom = -kMaxCoordinate;
              for (size_t i = 0; i < 8; i += 2) {
                if (!list[0][i].is_number() || !list[0][i + 1].is_number()) return;
                const double x = list[0][i].get<double>(), y = list[0][i + 1].get<double>();
                if (!Sane(x) || !Sane(y)) return;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
              }
              RECT anchor = {static_cast<LONG>(std::floor(left)), static_cast<LONG>(std::floor(top)),
                             static_cast<LONG>(std::ceil(right)), static_cast<LONG>(std::ceil(bottom))};
              // The reply arrives outside the UI thread. ShowList runs there and rechecks that the
              // browser is still open.
              Runtime::Get()->ui().Post([browser, frame, context, id, shared, anchor] {
                browser->pickers().ShowList(frame, context, id, std::move(*shared), anchor);
              });
            });
      });
}

void PagePickers::ShowList(const std::string& frame_id, int context, long long id,
                           SelectList list, RECT anchor) {
  // Posted calls can arrive after the browser began closing, so the state is checked again here.
  HWND hwnd = browser_->hwnd();
  if (closing_ || browser_->state() != BrowserImpl::State::Open || !hwnd) return;
  // The page's view is the window's client area, one pixel for one.
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
  CloseList();
  list_frame_ = frame_id;
  list_context_ = context;
  list_id_ = id;
  // Turns the zoom level into a scale factor. Level 0 gives 1.0, level 1 gives 1.2 and level 2
  // gives 1.44.
  const double zoom = std::pow(1.2, browser_->GetZoomLevel());
  CefRefPtr<BrowserImpl> browser(browser_);
  list_ = SelectPopup::Show(hwnd, std::move(list), anchor, zoom,
                            [browser](std::optional<int> option) {
                              browser->pickers().EndList(option);
                            });
  // If the popup could not be made, the page is told to close its list, so it does not wait for an
  // answer.
  if (!list_) {
    LOG(ERROR) << "A select's list could not be shown (error " << GetLastError() << ")";
    world_.Evaluate(frame_id, "korvacSelectList.close(" + std::to_string(id) + ")", true, nullptr);
  }
}

// The popup's callback. It answers the page with choose(id, index) when an option was picked and
// with close(id) otherwise.
void PagePickers::EndList(std::optional<int> option) {
  const std::string id = std::to_string(list_id_);
  world_.Evaluate(list_frame_,
                  option ? "korvacSelectList.choose(" + id + "," + std::to_string(*option) + ")"
                         : "korvacSelectList.close(" + id + ")",
                  true, nullptr);
  // The list's window is inside its own message handler now.
  if (list_) {
    // Released first so that list_ is null from now on. Deleting is posted, because the popup is
    // still running its own message handler.
    SelectPopup* ended = list_.release();
    Runtime::Get()->ui().Post([ended] { delete ended; });
  }
  // Clearing the id and context keeps a late select-close or context event from matching this
  // finished list.
  list_context_ = 0;
  list_id_ = 0;
}

// Cancel is called only on a list that is still running. reset destroys the popup, or does nothing
// when EndList has already released it.
void PagePickers::CloseList() {
  if (list_ && !list_->finished()) list_->Cancel();  // EndList lets it go
  list_.reset();
}

// While a list runs, the owner's messages go to it first. A press it takes is remembered so that
// the matching release is also kept from the page. For example, a left press outside the list
// closes it and sets bit 1. The later WM_LBUTTONUP clears the bit and returns true.
bool PagePickers::OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (list_ && !list_->finished()) {
    const bool taken = list_->OnOwnerMessage(msg, wp, lp);
    if (taken && ButtonOf(msg) && !IsButtonUp(msg)) swallowed_buttons_ |= ButtonOf(msg);
    return taken;
  }
  if (swallowed_buttons_ && IsButtonUp(msg) && (swallowed_buttons_ & ButtonOf(msg))) {
    swallowed_buttons_ &= ~ButtonOf(msg);
    return true;
  }
  return false;
}

// closing_ is set first, so calls already posted from the reader thread or engine replies refuse
// to open anything new.
void PagePickers::Dismiss() {
  closing_ = true;
  CloseList();
  files_.Dismiss();
}

void PagePickers::OnFileChooser(const Json& params) {
  const long long node = Int(params, "backendNodeId");
  const std::string mode = Str(params, "mode");
  // A node id of 0 or less cannot be described. A second chooser while one runs is refused rather
  // than queued.
  if (closing_ || files_.running() || node <= 0 || browser_->state() != BrowserImpl::State::Open) {
    LOG(WARNING) << "A page's file chooser was not shown: another is open or the browser closes";
    return;
  }
  // An open select list is closed before the file dialog takes over the window.
  CloseList();
  CefRefPtr<BrowserImpl> browser(browser_);
  // What the input accepts, from its attributes: nothing of the page's
  // script takes part.
  Runtime::Get()->devtools().Send(
      "DOM.describeNode", {{"backendNodeId", node}}, browser_->session(),
      [browser, node, mode](const Json& result, const Json& error) {
        if (!error.is_null()) {
          LOG(WARNING) << "A file input could not be described: " << error.dump();
          return;
        }
        Json described = Field(result, "node");
        Runtime::Get()->ui().Post([browser, node, mode, described] {
          browser->pickers().RunFileChooser(node, mode, described);
        });
      });
}

// Runs on the UI thread after describeNode. Everything checked in OnFileChooser is checked again,
// because time has passed.
void PagePickers::RunFileChooser(long long node, const std::string& mode, const Json& described) {
  HWND hwnd = browser_->hwnd();
  if (closing_ || files_.running() || browser_->state() != BrowserImpl::State::Open || !hwnd)
    return;
  std::string type;
  // Accepts only an INPUT whose type attribute equals "file" in any letter case.
  if (Str(described, "nodeName") != "INPUT" || !Attribute(described, "type", &type) ||
      _stricmp(type.c_str(), "file") != 0) {
    LOG(WARNING) << "A file chooser was announced for something other than a file input";
    return;
  }
  FileChooser::Request request;
  request.multiple = mode == "selectMultiple";
  // Only the presence of webkitdirectory matters, not its value.
  request.folder = Attribute(described, "webkitdirectory", nullptr);
  Attribute(described, "accept", &request.accept);
  // An overlong accept attribute is cut before parsing, which also bounds FileTypesForAccept's
  // work.
  if (request.accept.size() > kMaxAccept) request.accept.resize(kMaxAccept);

  CefRefPtr<BrowserImpl> keep(browser_);  // the dialog's loop may close the browser
  // Run blocks inside the dialog's message loop, where Dismiss or the browser closing may happen.
  // That is why the state is checked again right after it returns.
  const std::vector<std::wstring> chosen = files_.Run(hwnd, request);
  if (closing_ || browser_->state() != BrowserImpl::State::Open || chosen.empty()) return;
  Json files = Json::array();
  for (const std::wstring& path : chosen) {
    std::wstring engine_path;
    // Paths the engine cannot name are left out one by one. The remaining ones are still sent.
    if (!EngineProcess::ToEnginePath(path, &engine_path)) {
      LOG(ERROR) << "A chosen file was not given to the page: the engine cannot name "
                 << WideToUtf8(path);
      continue;
    }
    files.push_back(WideToUtf8(engine_path));
  }
  // With no path left, the input is not changed at all.
  if (files.empty()) return;
  browser_->SendCommand("DOM.setFileInputFiles", {{"files", files}, {"backendNodeId", node}});
}

}  // namespace korvac::runtime

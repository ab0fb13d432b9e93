// TWebRenderer: turns the control trees of the forms on screen into the page's nodes.
//
// Every control gets a number (its node id) the first time the renderer sees it; ids are never
// reused. A node is the JSON object of one control: its kind, name, text, Visible, Enabled (in
// the chain of its parents), ReadOnly, colours, position and size, its children's ids, and what
// its kind adds (items, checked state, active page, grid columns and row count ...). The meta
// object holds the roots (the main form, then each modal form in the order they opened), the
// message dialogs waiting for an answer, the focused control, the events handled per page and
// whether a long action runs.
//
// The renderer is the control observer of each root form: a property change marks the trees
// dirty and schedules one publication on the application's queue, so the page follows changes
// made anywhere, also inside a nested modal loop. Publish walks the trees, compares each node
// with what was published last and hands the differences to the snapshot store.
//
// Threads: every member runs on the logic thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/control.h"
#include "webhost/snapshot_store.h"

namespace zn {
class TForm;
class TMenuItem;
}  // namespace zn

namespace zn::webhost {

class TWebRenderer : public IControlObserver {
 public:
  explicit TWebRenderer(TSnapshotStore& store);
  ~TWebRenderer() override;
  TWebRenderer(const TWebRenderer&) = delete;
  TWebRenderer& operator=(const TWebRenderer&) = delete;

  // Puts `form` on the page (on top of the roots already there) and observes it.
  void AddRoot(TForm* form);
  // Takes it off the page and stops observing it.
  void RemoveRoot(TForm* form);
  const std::vector<TForm*>& Roots() const { return roots_; }

  // Message dialogs (messages, questions, date and file choices) shown over the page. The
  // object gets its "id"; returns it.
  int OpenDialog(nlohmann::json dialog);
  void CloseDialog(int id);
  bool DialogOpen(int id) const;

  // Event `seq` of page `page` has been handled. The meta's "acks" gives, for each of the last
  // pages that sent events, the highest seq up to which every event of that page is handled
  // (an event that waits for a dialog holds it back while later events run).
  void Acknowledge(const std::string& page, uint64_t seq);
  // An event is running (the page shows a progress indicator when it lasts).
  void SetBusy(bool busy);
  // A file the module wrote for the person to take (save dialog): shown as a link.
  void AddDownload(const std::string& name);
  // Extra meta members (status texts of the host).
  void SetMetaValue(const std::string& key, nlohmann::json value);

  // Publishes the differences now.
  void Publish();
  // Queues one Publish on the application's queue (at most one is pending).
  void SchedulePublish();

  // The live control of a node id, nullptr when it is gone or not on any root.
  TControl* Resolve(int id) const;
  // The node id of a control (assigning one when new).
  int IdOf(TControl* control);
  // The menu item of a node id on a root's menu, nullptr when none.
  TMenuItem* ResolveMenuItem(int id) const;

  // The node JSON of one control as the page gets it (for tests).
  nlohmann::json NodeOf(TControl* control);

  // Grids: the rows of a window, answered by whoever knows the grid kind. Set by the host.
  using TRowsReader = std::function<nlohmann::json(TControl* grid, int offset, int count)>;

  // IControlObserver
  void PropertyChanged(TControl* control, const char* property) override;
  void ColumnChanged(TDBGrid* grid, TColumn* column, const char* property) override;
  void MenuItemChanged(TMenuItem* item, const char* property) override;
  void ControlDestroying(TControl* control) override;

 private:
  void Walk(TControl* control, std::map<int, std::string>& out, std::set<int>& seen);
  nlohmann::json BuildNode(TControl* control, int id);
  nlohmann::json MenuOf(TMenuItem* item);
  nlohmann::json Meta();
  void MarkDirty();
  // Drops the ids of `control` and of everything inside it.
  void Forget(TControl* control);
  // Whether `control` lies on one of the roots (the pointer itself is only compared).
  bool OnRoots(const TControl* control) const;

  TSnapshotStore& store_;
  std::vector<TForm*> roots_;
  std::unordered_map<TControl*, int> ids_;
  std::unordered_map<int, TControl*> controls_;
  std::unordered_map<TMenuItem*, int> menu_ids_;
  std::unordered_map<int, TMenuItem*> menu_items_;
  std::map<int, uint64_t> data_versions_;  // grid id -> data version
  std::map<int, std::string> published_;   // id -> last node JSON published
  std::set<int> on_page_;                  // ids reachable from the roots at the last walk
  int next_id_ = 1;
  std::vector<nlohmann::json> dialogs_;
  int next_dialog_ = 1;
  struct TAcks {
    uint64_t Prefix = 0;
    std::set<uint64_t> Done;  // handled after a gap
  };
  std::map<std::string, TAcks> acks_;
  std::vector<std::string> ack_order_;  // pages, least recently heard first
  bool busy_ = false;
  std::vector<std::string> downloads_;
  nlohmann::json extra_meta_ = nlohmann::json::object();
  bool dirty_ = true;
  bool publish_pending_ = false;
  uint64_t data_counter_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // guards queued publications
};

}  // namespace zn::webhost

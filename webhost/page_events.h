// TPageEvents: the page's events, applied to the controls on the logic thread in the order they
// arrived.
//
// An event is a JSON object {"seq": N, "type": T, "id": node, ...}:
//   click                      a click of the person (UserClick: focus first, then the click)
//   focus                      the focus moves to the control (UserFocus)
//   edit     text              the person's text in an edit or an editable combo (UserEdit)
//   key      key, before, after  a key typed into a control with a key handler: OnKeyPress runs
//                              and the key that remains goes between before and after; Enter
//                              and Escape that remain press the form's Default / Cancel button
//   select   index             an item of a combo or radio group chosen
//   tab      sheet             a tab of a page control chosen (the sheet's node id)
//   menu                       a menu item clicked (id: its node id)
//   answer   dialog, r|date|name|cancel   the answer to a dialog
//   gridrow  row; gridcell row col text; gridbtn row col   the grid
//   nav      button            a navigator button
//   resize   w, h              the page's size changed
//   attach / takeover          a browser tab opens the screen / takes it over
// One browser tab holds the screen: events name their tab ("tab"); the first tab that attaches
// holds it, a later one only when it takes it over, and the meta's "owner" says which. Events of
// the other tabs are acknowledged and do nothing, so a second tab cannot cancel the first's edit.
// An event for a node that is gone, hidden or disabled does nothing. Errors raised by handlers
// go to the application's default handler (an error box; EAbort shows nothing). After each
// event the renderer publishes, acknowledging the event's seq.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace zn::webhost {

class TWebRenderer;
class TWebUiHost;

class TPageEvents {
 public:
  using TResize = std::function<void(int width, int height)>;
  TPageEvents(TWebRenderer& renderer, TWebUiHost& ui, TResize resize);

  // Any thread: queues the event on the application's queue.
  void Post(nlohmann::json event);
  // Logic thread: applies one event; handler errors propagate.
  void Apply(const nlohmann::json& event);
  // Logic thread: applies one event under the default handler, then publishes.
  void Run(const nlohmann::json& event);

 private:
  TWebRenderer& renderer_;
  TWebUiHost& ui_;
  TResize resize_;
  int last_width_ = 0, last_height_ = 0;
  std::string owner_;  // the browser tab that holds the screen ("" until one attaches)
};

}  // namespace zn::webhost

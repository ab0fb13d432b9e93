/*
 * Checks the ownership rules of components and how they differ from the parent links between
 * controls. `NewComponent` creates an object, names it and hands it to its owner, which keeps
 * creation order, refuses clashing names and frees what is left when it dies. The raw pointers
 * held by the tests own nothing and are valid until the component or its owner is freed. `Free`
 * and `RemoveComponent` are the two ways out before that.
 */
#include "platform/ui/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace zn {
namespace {

// Records its destruction so the tests can see who freed what, and when.
class TTracked : public TComponent {
 public:
  explicit TTracked(std::vector<std::string>* log) : log_(log) {}
  // `Name()` is still readable here because the base part is destroyed after this body has run.
  ~TTracked() override { log_->push_back("~" + Name()); }
  const char* ClassName() const override { return "TTracked"; }
  void BeforeDestruction() override { log_->push_back("before " + Name()); }

 private:
  // Not owned. The vector must be declared before the owner, so that it is still there when the
  // owner's destructor frees the component and writes to it.
  std::vector<std::string>* log_;
};

// Valid indexes run from 0 to 3 here, and 4 raises. Looking up an empty name gives null even
// though two unnamed components exist, and a match of the wrong class also counts as not found.
TEST(Component, OwnerKeepsCreationOrderAndFindsByNameIgnoringCase) {
  TComponent owner;
  auto* a = NewComponent<TEdit>(&owner, "EdtNombre");
  auto* b = NewComponent<TLabel>(&owner, "LblNombre");
  auto* c = NewComponent<TEdit>(&owner, "");  // unnamed components may repeat
  auto* d = NewComponent<TEdit>(&owner, "");
  ASSERT_EQ(owner.ComponentCount(), 4);
  EXPECT_EQ(owner.Components(0), a);
  EXPECT_EQ(owner.Components(3), d);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(c->Owner(), &owner);
  EXPECT_EQ(owner.FindComponent("edtnombre"), a);
  EXPECT_EQ(owner.FindComponent("LBLNOMBRE"), b);
  EXPECT_EQ(owner.FindComponent("Nada"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponentAs<TLabel>("EdtNombre"), nullptr);  // wrong class
  EXPECT_THROW(owner.Components(4), EComponentError);
}

// "edit1" clashes with "Edit1" because case is ignored, and the message quotes the spelling that
// was asked for.
TEST(Component, BadAndDuplicateNamesAreRefusedAndLeaveTheOwnerAsItWas) {
  TComponent owner;
  NewComponent<TEdit>(&owner, "Edit1");
  struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"edit1", "A component named edit1 already exists"},
      {"1Edit", "'1Edit' is not a valid component name"},
      {"Edit 2", "'Edit 2' is not a valid component name"},
      {"Edición", "'Edición' is not a valid component name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      NewComponent<TEdit>(&owner, c.name);
      ADD_FAILURE() << "accepted";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // A component whose name is refused must not stay in the owner, so the count is still 1 after
    // each failure.
    EXPECT_EQ(owner.ComponentCount(), 1);
  }
  auto* other = NewComponent<TEdit>(&owner, "Edit2");
  EXPECT_THROW(other->SetName("EDIT1"), EComponentError);
  // A refused rename keeps the old name.
  EXPECT_EQ(other->Name(), "Edit2");
  other->SetName("edit2");  // its own name in another case is fine
  EXPECT_EQ(other->Name(), "edit2");
}

TEST(Component, OwnerFreesLastCreatedFirstAndFreeRemovesEarly) {
  std::vector<std::string> log;
  {
    TComponent owner;
    NewComponent<TTracked>(&owner, "A", &log);
    auto* b = NewComponent<TTracked>(&owner, "B", &log);
    NewComponent<TTracked>(&owner, "C", &log);
    b->Free();
    EXPECT_EQ(log, (std::vector<std::string>{"before B", "~B"}));
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.FindComponent("B"), nullptr);
    // Emptied so that the last check sees only what the owner frees itself: C, then A, and no
    // second entry for B.
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"before C", "~C", "before A", "~A"}));
}

// The returned pointer is the sole owner of the component until `InsertComponent` takes it over.
// Removing a component that is not in the list gives null instead of raising, and `a` stays usable
// throughout because the object itself does not move.
TEST(Component, RemoveComponentHandsOwnershipBack) {
  std::vector<std::string> log;
  TComponent owner;
  auto* a = NewComponent<TTracked>(&owner, "A", &log);
  std::unique_ptr<TComponent> held = owner.RemoveComponent(a);
  ASSERT_EQ(held.get(), a);
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(owner.RemoveComponent(a), nullptr);
  TComponent other;
  other.InsertComponent(std::move(held));
  EXPECT_EQ(other.FindComponent("A"), a);
  EXPECT_THROW(a->SetName("A B"), EComponentError);
}

// The variables are plain `TComponent` pointers, so each test depends on the class of the object
// at run time. A failed `As` raises, whereas `FindComponentAs` returns null.
TEST(Component, ClassTestsFollowInheritance) {
  TComponent owner;
  TComponent* edit = NewComponent<TEdit>(&owner, "E");
  TComponent* bit = NewComponent<TBitBtn>(&owner, "B");
  TComponent* label = NewComponent<TLabel>(&owner, "L");
  EXPECT_STREQ(edit->ClassName(), "TEdit");
  EXPECT_STREQ(bit->ClassName(), "TBitBtn");
  EXPECT_TRUE(edit->InheritsFrom<TCustomEdit>());
  EXPECT_TRUE(edit->InheritsFrom<TWinControl>());
  EXPECT_TRUE(edit->InheritsFrom<TControl>());
  EXPECT_TRUE(bit->InheritsFrom<TButton>());
  EXPECT_FALSE(label->InheritsFrom<TWinControl>());
  EXPECT_TRUE(label->InheritsFrom<TGraphicControl>());
  EXPECT_FALSE(edit->InheritsFrom<TButton>());
  EXPECT_EQ(bit->As<TButton>(), bit);
  EXPECT_THROW(label->As<TWinControl>(), EComponentError);

  // The result follows the owner's order and leaves out the label, which is a control but not a
  // windowed one.
  auto wins = owner.ComponentsOf<TWinControl>();
  EXPECT_EQ(wins, (std::vector<TWinControl*>{static_cast<TWinControl*>(edit),
                                             static_cast<TWinControl*>(bit)}));
}

// The form owns all three controls, while the panel is only the parent of two. Freeing the label
// takes the panel from 2 children to 1 and moves the edit to index 0.
TEST(Component, FreeingAParentLeavesItsChildrenDetachedAndFreeingAChildUnlistsIt) {
  TForm form;
  auto* panel = NewComponent<TPanel>(&form, "Pnl");
  auto* edit = NewComponent<TEdit>(&form, "Edt");
  auto* label = NewComponent<TLabel>(&form, "Lbl");
  panel->SetParent(&form);
  edit->SetParent(panel);
  label->SetParent(panel);
  EXPECT_EQ(panel->ControlCount(), 2);
  label->Free();
  ASSERT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0), edit);
  panel->Free();
  // The edit outlives its parent because the form owns it. It is not handed up to the form either:
  // the panel was the form's only direct child, so the count drops to 0.
  EXPECT_EQ(edit->Parent(), nullptr);
  EXPECT_EQ(form.ControlCount(), 0);
}

}  // namespace
}  // namespace zn

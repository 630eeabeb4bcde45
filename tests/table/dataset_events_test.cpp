/*
 * Records the dataset's Before and After events, OnNewRecord, and the notifications a bound data
 * link receives, all into one log in the order they happen. SetUp hooks every listed event to
 * append its name. RecordingLink appends view entries prefixed with view:, and ViewLog filters
 * those out when only the view's side matters. TearDown destroys the table first, because closing
 * it still fires events into the log.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/data_source.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

// Records the events of the table and what a bound view is told.
class EventLogTest : public CardTableTest {
 protected:
  // Shares the fixture's log, so its entries interleave with the dataset events and their relative
  // order can be checked.
  class RecordingLink : public TDataLink {
   public:
    explicit RecordingLink(std::vector<std::string>& log) : log_(log) {}

   protected:
    void RecordChanged(TField* field) override {
      // A null field means the whole record changed. Otherwise the entry names the changed field.
      log_.push_back(field != nullptr ? "view:field " + field->FieldName() : "view:record");
    }
    void DataSetChanged() override { log_.push_back("view:dataset"); }
    void DataSetScrolled(int) override { log_.push_back("view:scroll"); }
    void EditingChanged() override { log_.push_back("view:state"); }
    void UpdateData() override { log_.push_back("view:update"); }

   private:
    std::vector<std::string>& log_;
  };

  void SetUp() override {
    CardTableTest::SetUp();
    const std::pair<TDataSet::Event*, const char*> events[] = {
        {&cards->BeforeInsert, "BeforeInsert"}, {&cards->AfterInsert, "AfterInsert"},
        {&cards->BeforeEdit, "BeforeEdit"},     {&cards->AfterEdit, "AfterEdit"},
        {&cards->BeforePost, "BeforePost"},     {&cards->AfterPost, "AfterPost"},
        {&cards->BeforeCancel, "BeforeCancel"}, {&cards->AfterCancel, "AfterCancel"},
        {&cards->BeforeDelete, "BeforeDelete"}, {&cards->AfterDelete, "AfterDelete"},
        {&cards->BeforeScroll, "BeforeScroll"}, {&cards->AfterScroll, "AfterScroll"},
        {&cards->OnNewRecord, "OnNewRecord"}};
    for (const auto& [event, name] : events) {
      *event = [this, name = std::string(name)](TDataSet&) { log.push_back(name); };
    }
  }

  // The table fires events while it closes; it must go while the log, which
  // is destroyed before the fixture's base, still exists.
  void TearDown() override { cards.reset(); }

  std::vector<std::string> ViewLog() const {
    std::vector<std::string> view;
    std::copy_if(log.begin(), log.end(), std::back_inserter(view),
                 [](const std::string& entry) { return entry.starts_with("view:"); });
    return view;
  }

  std::vector<std::string> log;
};

TEST_F(EventLogTest, AppendAndPostFireTheirEventsInOrder) {
  cards->SetAutoIncMinValue(1);
  // Append scrolls to the new row inside the insert events, so the scroll events sit within them
  // and OnNewRecord fires between the two pairs.
  cards->Append();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord",
                                           "AfterInsert", "AfterScroll"}));
  log.clear();
  Field(kCardName).SetAsString("A");
  Field(kCardDateCreated).SetAsDateTime(1.0);
  cards->Post();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforePost", "AfterPost"}));
}

TEST_F(EventLogTest, AnAppendLeavesAModifiedEditByPostingIt) {
  AddCard("A");
  cards->Edit();
  Field(kCardName).SetAsString("A2");
  log.clear();
  // The edit changed NAME, so Append posts it first. The log starts with BeforePost, and A2 is
  // kept.
  cards->Append();
  EXPECT_EQ(log.front(), "BeforePost");
  cards->Cancel();
  cards->First();
  EXPECT_EQ(CurrentName(), "A2");
  cards->Edit();
  log.clear();
  cards->Append();
  EXPECT_EQ(log.front(), "BeforeCancel") << "an unchanged edit is cancelled";
  cards->Cancel();
}

TEST_F(EventLogTest, DeleteAndCancelFireTheirEvents) {
  AddCard("A");
  log.clear();
  cards->Edit();
  cards->Cancel();
  EXPECT_EQ(log,
            (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
  log.clear();
  cards->Delete();
  // Delete fires the scroll pair around the removal, because the cursor moves to another card.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeDelete", "BeforeScroll", "AfterDelete",
                                           "AfterScroll"}));
}

TEST_F(EventLogTest, BoundViewsHearOfFieldStateAndDataSetChanges) {
  AddCard("A");
  AddCard("B");
  TDataSource source(cards.get());
  RecordingLink link(log);
  link.SetDataSource(&source);
  log.clear();
  cards->Edit();
  Field(kCardName).SetAsString("B2");
  // Entering edit mode is reported as a state change. Setting NAME then reports a record change
  // and a change of that field.
  EXPECT_EQ(ViewLog(), (std::vector<std::string>{"view:state", "view:record", "view:field NAME"}));
  log.clear();
  cards->Post();
  // The view is asked for its pending edits before anything else, so they are part of what gets
  // posted.
  EXPECT_EQ(ViewLog().front(), "view:update") << "views write their pending edits first";
  EXPECT_NE(std::find(log.begin(), log.end(), "view:state"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "view:dataset"), log.end());
  log.clear();
  cards->Prior();
  // Moving the cursor tells the view only that it scrolled.
  EXPECT_EQ(ViewLog(), (std::vector<std::string>{"view:scroll"}));
}

TEST_F(EventLogTest, ATemporaryStateSwitchTellsNobodyAndClearsModified) {
  AddCard("A");
  TDataSource source(cards.get());
  RecordingLink link(log);
  link.SetDataSource(&source);
  cards->SetOnFilterRecord([](TDataSet&, bool& accept) { accept = true; });
  cards->SetFiltered(true);
  cards->Edit();
  Field(kCardName).SetAsString("A2");
  ASSERT_TRUE(cards->Modified());
  log.clear();
  // Counting under a filter switches state temporarily to evaluate each row. No event or view
  // hears of it, Modified ends up cleared, and the state returns to dsEdit.
  EXPECT_EQ(cards->RecordCount(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(cards->Modified());
  EXPECT_EQ(cards->State(), TDataSetState::dsEdit);
}

TEST_F(EventLogTest, AnErrorHandlerMayAbortAPostSilently) {
  cards->OnPostError = [](TDataSet&, const EDatabaseError&, TDataAction& action) {
    action = TDataAction::daAbort;
  };
  cards->Append();
  // Neither required field was set, so the post fails. The handler turns that error into EAbort,
  // and the insert stays open.
  EXPECT_THROW(cards->Post(), EAbort);
  EXPECT_EQ(cards->State(), TDataSetState::dsInsert);
}

}  // namespace
}  // namespace notavo::testing

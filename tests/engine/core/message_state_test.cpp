#include "core/message_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/engine_state.h"
#include "portable/threads.h"

using namespace pkw;

namespace {

SetupMessageTable Filled(const std::string& text) {
  SetupMessageTable table;
  table.fill(text);
  return table;
}

// Whether every entry of the table holds the same text.
bool Whole(const SetupMessageTable& table) {
  for (const std::string& text : table)
    if (text != table[0]) return false;
  return true;
}

TEST(MessageState, EnglishDefaults) {
  const MessageState messages;
  EXPECT_EQ(messages.Table()[0],
            "Please install the common controls update from Microsoft before attempting to install this product.");
  EXPECT_EQ(messages.Text(5), "Runtime error in install: ");
  EXPECT_EQ(messages.Text(20), "Runtime error in setup script:");
  EXPECT_EQ(messages.Text(21), "% complete");
  EXPECT_EQ(messages.Text(30), "");
  EXPECT_EQ(messages.Text(66), "Pakworth Wizard");
  EXPECT_EQ(messages.Text(70), " Proxy Information (optional) ");
  EXPECT_EQ(messages.Text(90), "Select Setup Language");
  EXPECT_EQ(messages.Text(94), "Entire feature will be &unavailable");
  EXPECT_EQ(messages.Text(0), "");
  EXPECT_EQ(messages.Text(95), "");
  EXPECT_EQ(messages.WindowCaption(), "Pakworth Wizard");
}

TEST(MessageState, ClearEmptiesEveryEntryAndTheTitle) {
  MessageState messages;
  messages.SetCaption("Demo", true);
  messages.Clear();
  EXPECT_EQ(messages.CaptionTitle(), "");
  EXPECT_TRUE(messages.ProductCaptionHidden());
  for (int entry = 1; entry <= kSetupMessageCount; ++entry) ASSERT_EQ(messages.Text(entry), "") << "entry " << entry;
}

// The engine's reset is one assignment: the English texts and an empty caption come back,
// while copies taken before keep what they held and stay apart from it.
TEST(MessageState, ResettingTheEngineStateLeavesCopiesAlone) {
  EngineState state;
  state.messages.Replace(Filled("Deutsch"));
  state.messages.SetCaption("Demo", true);
  const MessageState kept = state.messages;
  MessageState assigned;
  assigned = state.messages;
  const EngineState copied = state;

  state = EngineState{};
  EXPECT_EQ(state.messages.Table(), DefaultSetupMessages());
  EXPECT_EQ(state.messages.WindowCaption(), "Pakworth Wizard");

  struct Row {
    const char* what;
    const MessageState& messages;
  };
  const Row rows[] = {{"copy-constructed", kept}, {"assigned", assigned}, {"in a copied state", copied.messages}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.messages.Table(), Filled("Deutsch")) << row.what;
    EXPECT_EQ(row.messages.CaptionTitle(), "Demo") << row.what;
    EXPECT_TRUE(row.messages.ProductCaptionHidden()) << row.what;
  }
  assigned = assigned;  // NOLINT: assigning to itself keeps the data
  EXPECT_EQ(assigned.Text(1), "Deutsch");
}

// A worker reads the texts while the main thread replaces the table and assigns whole
// states over it: each read sees the old table or the new one, never a mixture.
TEST(MessageState, WorkerReadsWholeTablesWhileTheMainThreadReplacesThem) {
  EngineState state;
  state.messages.Replace(Filled("old"));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  winlib::WorkerThread worker([&] {
    while (!stop) {
      const SetupMessageTable table = state.messages.Table();
      const MessageState copy(state.messages);
      if (!Whole(table) || !Whole(copy.Table())) ++torn;
      ++reads;
    }
  });
  MessageState other;
  other.Replace(Filled("assigned"));
  for (int round = 0; round < 2000 || reads < 100; ++round) {
    state.messages.Replace(Filled(round % 2 ? "new" : "old"));
    if (round % 7 == 0) state.messages = other;
  }
  stop = true;
  worker.Join();
  EXPECT_EQ(torn, 0);
  EXPECT_GE(reads, 100);
}

}  // namespace

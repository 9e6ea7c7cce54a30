#pragma once

class HistoryStore;

// Fills a history store as a long-time user's looks: uploads of five kinds of names, one a minute back from three
// days ago, each with a thumbnail file in the application-support folder.
namespace HistorySeed {
void fill(HistoryStore &store, int uploads);
}

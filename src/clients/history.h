#pragma once
// The simulated clients keep what happened (calls, deliveries, recorded events) for tests
// and tools to read back. A long session must not grow them without end: each keeps its
// latest `kHistoryLimit` entries and drops the oldest quarter when it is full.
#include <cstddef>
#include <utility>
#include <vector>

namespace sky {

constexpr size_t kHistoryLimit = 10000;

template <class T>
void appendToHistory(std::vector<T>& history, T entry, size_t limit = kHistoryLimit) {
    if (history.size() >= limit) history.erase(history.begin(), history.begin() + long(limit / 4 + 1));
    history.push_back(std::move(entry));
}

}  // namespace sky

#pragma once
#include <atomic>

namespace sky {

// Heap allocations counted process-wide by the operator new of the programs; stays 0 in
// a program that does not link the counting allocator.
inline std::atomic<long long> gHeapAllocations{0};

inline long long heapAllocations() { return gHeapAllocations.load(std::memory_order_relaxed); }

}  // namespace sky

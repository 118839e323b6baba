#pragma once
// Screen shapes the layout tests run on, and the overlap they check controls for.
#include <ostream>

#include "engine/math.h"
#include "engine/ui/rect.h"

namespace sky::test {

// Touching edges share no point a finger could press on both.
inline bool overlaps(const Rect& a, const Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

struct Shape {
    const char* name;
    Vec2 screen;
};

inline void PrintTo(const Shape& s, std::ostream* os) { *os << s.screen.x << "x" << s.screen.y; }

}  // namespace sky::test

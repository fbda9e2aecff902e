// Region handles: creation, combination and queries.
#include <new>

#include "state.h"

using namespace kr32::platform;

namespace {

// make runs before the mutex is taken, so a region that is slow to build does not hold up other
// threads; the lock covers just the insertion. A std::bad_alloc from make or from the new object
// becomes an out-of-memory note and a 0 handle. A full table also gives 0.
template <class Make>
HRGN add_region(Make make) {
    try {
        auto r = std::make_unique<RegionObject>();
        r->region = make();
        State& st = state();
        std::lock_guard lock(st.mutex);
        return st.table.add(std::move(r));
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        return 0;
    }
}

}  // namespace

extern "C" {

KR32_PLATFORM_API HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return add_region([&] { return Region::rect(left, top, right, bottom); });
}

KR32_PLATFORM_API HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return add_region([&] { return Region::ellipse(left, top, right, bottom); });
}

KR32_PLATFORM_API HRGN CreatePolygonRgn(const POINT* points, int32_t count, int32_t fill_mode) {
    if (!points || count < 3 || count > 1'000'000 || (fill_mode != ALTERNATE && fill_mode != WINDING)) return 0;
    return add_region([&] {
        std::vector<std::pair<double, double>> pts;
        pts.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
        return Region::polygon(pts, fill_mode == WINDING);
    });
}

KR32_PLATFORM_API HRGN CreateRegionFromRects(const RECT* rects, int32_t count) {
    // A count of 0 is accepted even with null rects: the loop then reads nothing and the result is
    // the union of no rectangles.
    if (count < 0 || (count > 0 && !rects) || count > 100'000'000) return 0;
    return add_region([&] {
        std::vector<std::array<int32_t, 4>> list;
        list.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) list.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
        return Region::rects(list);
    });
}

KR32_PLATFORM_API int32_t CombineRgn(HRGN dest, HRGN src1, HRGN src2, int32_t mode) {
    State& st = state();
    // Held to the end: find_region returns a bare pointer to an object the table owns, and objects
    // are deleted under this same mutex.
    std::lock_guard lock(st.mutex);
    RegionObject* d = find_region(dest);
    RegionObject* a = find_region(src1);
    if (!d || !a) return RGN_ERROR;
    try {
        // A copy needs no second source, so it is settled before src2 is looked up and src2 may be
        // any value.
        if (mode == RGN_COPY) {
            if (d != a) d->region = a->region;
            return d->region.kind();
        }
        RegionObject* b = find_region(src2);
        if (!b) return RGN_ERROR;
        RegionOp op;
        switch (mode) {
            case RGN_AND: op = RegionOp::And; break;
            case RGN_OR: op = RegionOp::Or; break;
            case RGN_XOR: op = RegionOp::Xor; break;
            case RGN_DIFF: op = RegionOp::Diff; break;
            default: return RGN_ERROR;
        }
        if (d == a) {
            // The common case of carving or growing a region in place: only
            // the rows that src2 touches are rewritten.
            d->region.combine(b->region, op);
        } else {
            // The work is done on a copy for two reasons: src1 must stay as it was, and dest may
            // be the same region as src2, which combine still reads. If memory runs out on the
            // way, dest keeps its old content.
            Region result = a->region;
            result.combine(b->region, op);
            d->region = std::move(result);
        }
        return d->region.kind();
    } catch (const std::bad_alloc&) {
        note_out_of_memory();
        return RGN_ERROR;
    }
}

KR32_PLATFORM_API BOOL PtInRegion(HRGN region, int32_t x, int32_t y) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    RegionObject* r = find_region(region);
    return r && r->region.contains(x, y);
}

KR32_PLATFORM_API int32_t GetRgnBox(HRGN region, RECT* box) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    RegionObject* r = find_region(region);
    if (!r || !box) return RGN_ERROR;
    r->region.box(box->left, box->top, box->right, box->bottom);
    return r->region.kind();
}

KR32_PLATFORM_API int32_t GetRegionRects(HRGN region, RECT* rects, int32_t capacity) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    RegionObject* r = find_region(region);
    if (!r) return -1;
    const Region& g = r->region;
    // Each span becomes a rectangle one pixel high, so a solid block 10 wide and 5 high gives 5
    // rectangles. Counting goes on past capacity: with 5 spans and room for 2, two are written and
    // 5 is returned, so a call with null rects tells how much room is needed.
    int32_t count = 0;
    for (int32_t y = g.first_row(); y < g.row_end(); ++y) {
        for (const Span& s : *g.row(y)) {
            if (rects && count < capacity) rects[count] = RECT{s.left, y, s.right, y + 1};
            if (count == INT32_MAX) return count;
            ++count;
        }
    }
    return count;
}

KR32_PLATFORM_API BOOL EqualRgn(HRGN a, HRGN b) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    RegionObject* ra = find_region(a);
    RegionObject* rb = find_region(b);
    return ra && rb && ra->region == rb->region;
}

}  // extern "C"

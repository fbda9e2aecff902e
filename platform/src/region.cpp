/*
 * Builds pixel regions from boxes, ellipses, polygons and rectangle lists, and combines, compares
 * and measures them. The shapes reduce to a sorted list of separate spans per row; a rectangle
 * fills its rows directly, the others store them through set_row, which widens the stored range as
 * needed and keeps the two running counts in step. Combining works row by row on those lists, and
 * the queries lean on the same order and counts. Rows inside the stored range may be empty, so the
 * queries skip them.
 */
#include "region.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "kr32_platform.h"

namespace kr32::platform {

namespace {

bool apply(RegionOp op, bool a, bool b) {
    switch (op) {
        case RegionOp::And: return a && b;
        case RegionOp::Or: return a || b;
        case RegionOp::Xor: return a != b;
        case RegionOp::Diff: return a && !b;
    }
    return false;
}

// The search finds the first span whose right edge lies past x, which is the one span that can
// hold it; this needs the list sorted and free of overlaps. With [2,5) and [8,10), x = 5 finds
// [8,10) and fails on its left edge, so a right edge is outside.
bool covers(const std::vector<Span>& spans, int32_t x) {
    auto it = std::upper_bound(spans.begin(), spans.end(), x,
                               [](int32_t v, const Span& s) { return v < s.right; });
    return it != spans.end() && it->left <= x;
}

// Merges the boundaries of both sorted span lists in one pass and keeps
// the pieces that the operation keeps; neighbours come out merged.
std::vector<Span> combine_spans(const std::vector<Span>& a, const std::vector<Span>& b, RegionOp op) {
    // Boundaries are numbered across the list: an even k is the left edge of span k / 2, an odd k
    // its right edge.
    auto bound = [](const std::vector<Span>& s, size_t k) { return k & 1 ? s[k / 2].right : s[k / 2].left; };
    const size_t na = 2 * a.size(), nb = 2 * b.size();
    size_t ia = 0, ib = 0;
    bool in_a = false, in_b = false, inside = false;
    int32_t start = 0;
    std::vector<Span> out;
    while (ia < na || ib < nb) {
        // A list that has run out offers INT32_MAX, so the other one decides the next boundary.
        const int32_t x = std::min(ia < na ? bound(a, ia) : INT32_MAX, ib < nb ? bound(b, ib) : INT32_MAX);
        // Every boundary at x is consumed before the operation is judged, so touching spans toggle
        // twice and leave no gap. For [0,10) Diff [4,6), a piece opens at 0, closes at 4, reopens
        // at 6 and closes at 10, giving [0,4) and [6,10). After the last boundary both flags are
        // false, so no piece stays open.
        for (; ia < na && bound(a, ia) == x; ++ia) in_a = !in_a;
        for (; ib < nb && bound(b, ib) == x; ++ib) in_b = !in_b;
        const bool now = apply(op, in_a, in_b);
        if (now && !inside) start = x;
        if (!now && inside) out.push_back({start, x});
        inside = now;
    }
    return out;
}

// Clamps a box's corners and orders them, left <= right and top <= bottom.
void normalise_box(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    // Clamping can collapse a box: left 200000 and right 300000 both become 131072, and the
    // callers take the zero width as empty.
    left = clamp_coordinate(left), top = clamp_coordinate(top);
    right = clamp_coordinate(right), bottom = clamp_coordinate(bottom);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

}  // namespace

Region Region::rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    normalise_box(left, top, right, bottom);
    Region r;
    if (left == right || top == bottom) return r;
    r.top_ = top;
    r.rows_.assign(static_cast<size_t>(int64_t{bottom} - top), std::vector<Span>{{left, right}});
    // The rows were filled without set_row, so the counts are set here; with one span per row both
    // equal the number of rows.
    r.span_count_ = r.nonempty_rows_ = static_cast<int64_t>(r.rows_.size());
    return r;
}

// Solves the ellipse equation at each row's centre for the half width there. For the box 0,0,5,5
// the centre is 2 and both radii are 2; row 0 has dy = -0.75 and half about 1.32, which gives
// [1,3), and row 1 gives [0,4).
Region Region::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    normalise_box(left, top, right, bottom);
    Region r;
    // The ellipse is inscribed in the box without its right and bottom edge.
    const double w = double(right) - left - 1, h = double(bottom) - top - 1;
    if (w <= 0 || h <= 0) return r;
    const double cx = left + w / 2, cy = top + h / 2, ax = w / 2, ay = h / 2;
    for (int32_t y = top; y < bottom - 1; ++y) {
        const double dy = (y + 0.5 - cy) / ay;
        // Beyond the ellipse's height the square root below would have a negative argument.
        if (dy * dy > 1) continue;
        const double half = ax * std::sqrt(1 - dy * dy);
        // Pixels whose centre lies within the ellipse's width on this row.
        const auto x0 = static_cast<int32_t>(std::ceil(cx - half - 0.5));
        const auto x1 = static_cast<int32_t>(std::floor(cx + half - 0.5)) + 1;
        if (x1 > x0) r.set_row(y, {{x0, x1}});
    }
    return r;
}

// Fills a polygon by scanning its rows. The last point is joined to the first, and fewer than
// three points give an empty region. With winding set, a pixel is inside where the directions of
// the edges to its left do not cancel out; otherwise where their number is odd.
Region Region::polygon(const std::vector<std::pair<double, double>>& points, bool winding) {
    Region r;
    if (points.size() < 3) return r;
    // Pixel centres are sampled: a pixel is inside when its centre is. An
    // edge crosses the centres of row y when min_y <= y + 0.5 < max_y, so
    // rows ceil(min_y - 0.5) up to ceil(max_y - 0.5); horizontal edges
    // cross none. Each row takes only the edges that cross it (an active
    // list, edges sorted by their first row), so the work follows the
    // crossings, not rows times edges.
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
        int32_t first, end;
    };
    auto row_of = [](double v) {
        // Clamped while still a double, so the conversion stays in range and the scan stays within
        // the region's limits.
        return static_cast<int32_t>(std::clamp(std::ceil(v - 0.5), double{-kRegionLimit}, double{kRegionLimit}));
    };
    std::vector<Edge> edges;
    double min_x = points[0].first, max_x = min_x;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x0, y0] = points[i];
        const auto [x1, y1] = points[(i + 1) % points.size()];
        min_x = std::min(min_x, x0), max_x = std::max(max_x, x0);
        if (y0 == y1) continue;
        const int32_t first = row_of(std::min(y0, y1)), end = row_of(std::max(y0, y1));
        // An edge that passes no row centre, or lies wholly beyond the row limits, has first ==
        // end and is dropped.
        if (first < end) edges.push_back({x0, y0, x1, y1, y1 > y0 ? 1 : -1, first, end});
    }
    if (edges.empty()) return r;
    // Each crossing is worked out and may end a span: a polygon with more
    // than that cannot be made in bounded time and memory.
    int64_t crossing_count = 0;
    // Summed before any row is made, so an oversized polygon fails without doing the work first.
    for (const Edge& e : edges) crossing_count += e.end - e.first;
    if (crossing_count > kMostPolygonCrossings) throw std::bad_alloc();
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });
    // Sorting by first row says nothing about where edges end, so the last row needs its own
    // search.
    int32_t last_row = edges[0].end;
    for (const Edge& e : edges) last_row = std::max(last_row, e.end);

    // A crossing at x turns pixels from ceil(x - 0.5) on. Where the
    // polygon's columns are few against a row's crossings, the row is read
    // from counts per column instead of sorting its crossings.
    const auto first_column = static_cast<int64_t>(std::ceil(min_x - 0.5));
    // One column more than the span of the points, so that a crossing at max_x has a slot. With x
    // from 0 to 10 there are 11 columns, and a span closing at 10 is closed in the last one.
    const auto columns = static_cast<int64_t>(std::ceil(max_x - 0.5)) - first_column + 1;
    std::vector<int32_t> turns;
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> crossings;
    std::vector<const Edge*> active;
    size_t next = 0;
    for (int32_t y = edges[0].first; y < last_row; ++y) {
        while (next < edges.size() && edges[next].first == y) active.push_back(&edges[next++]);
        // An edge's end row is exclusive. Edges join on their first row and leave here, so the
        // active list holds just those that cross row y.
        std::erase_if(active, [y](const Edge* e) { return e->end <= y; });
        if (active.empty()) {
            // The loop's own increment then lands on that first row, which the admission test
            // above must meet exactly.
            if (next < edges.size()) y = edges[next].first - 1;  // on to the next edge's first row
            continue;
        }
        const double sy = y + 0.5;
        crossings.clear();
        // Horizontal edges were dropped earlier, so the divisor is not zero. An edge from (0,0) to
        // (10,4) crosses row 1, whose centre is at 1.5, at x = 3.75.
        for (const Edge* e : active)
            crossings.push_back({e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
        std::vector<Span> spans;
        auto inside_at = [winding](int count) { return winding ? count != 0 : (count & 1) != 0; };
        if (columns <= 8 * static_cast<int64_t>(crossings.size())) {
            // Zero-filled on first use; later rows find the same size and the zeros that the
            // reading loop leaves behind.
            turns.resize(static_cast<size_t>(columns));
            for (const Crossing& c : crossings) {
                const int64_t i = static_cast<int64_t>(std::ceil(c.x - 0.5)) - first_column;  // within the columns
                // Rounding in the interpolation can push a crossing slightly past the outermost
                // point, and the clamp keeps the index in the array. Crossings that fall in one
                // column add up before the column is judged.
                turns[static_cast<size_t>(std::clamp<int64_t>(i, 0, columns - 1))] += winding ? c.dir : 1;
            }
            int count = 0;
            int64_t start = 0;
            for (int64_t i = 0; i < columns; ++i) {
                const bool was_inside = inside_at(count);
                count += turns[static_cast<size_t>(i)];
                // Cleared while reading, since the next row adds to the same counters.
                turns[static_cast<size_t>(i)] = 0;
                if (!was_inside && inside_at(count)) start = i;
                if (was_inside && !inside_at(count))
                    spans.push_back({static_cast<int32_t>(first_column + start), static_cast<int32_t>(first_column + i)});
            }
        } else {
            std::sort(crossings.begin(), crossings.end(), [](auto& a, auto& b) { return a.x < b.x; });
            int count = 0;
            double start = 0;
            for (const Crossing& c : crossings) {
                const bool was_inside = inside_at(count);
                count += winding ? c.dir : 1;
                const bool inside = inside_at(count);
                if (!was_inside && inside) start = c.x;
                if (was_inside && !inside) {
                    const auto x0 = static_cast<int32_t>(std::ceil(start - 0.5));
                    const auto x1 = static_cast<int32_t>(std::ceil(c.x - 0.5));
                    // The span lies between two pixel centres: from 2.2 to 2.4 both ends round to
                    // column 2, so it covers no pixel.
                    if (x1 <= x0) continue;
                    // Rounding can make separate pieces touch; they are joined because comparison
                    // and kind() count spans and expect one list per shape.
                    if (!spans.empty() && spans.back().right >= x0) spans.back().right = std::max(spans.back().right, x1);
                    else spans.push_back({x0, x1});
                }
            }
        }
        if (!spans.empty()) r.set_row(y, std::move(spans));
    }
    return r;
}

Region Region::rects(const std::vector<std::array<int32_t, 4>>& list) {
    Region r;
    if (list.empty()) return r;
    // Spans per row, gathered, then sorted and merged row by row.
    int32_t top = kRegionLimit, bottom = -kRegionLimit;
    std::vector<std::array<int32_t, 4>> boxes;
    for (auto b : list) {
        int32_t l = b[0], t = b[1], rr = b[2], bt = b[3];
        normalise_box(l, t, rr, bt);
        if (l == rr || t == bt) continue;
        boxes.push_back({l, t, rr, bt});
        top = std::min(top, t);
        bottom = std::max(bottom, bt);
    }
    if (boxes.empty()) return r;
    std::vector<std::vector<Span>> rows(static_cast<size_t>(bottom - top));
    // Boxes are spread over their rows in the order given, so overlaps and disorder are settled
    // only in the next loop.
    for (const auto& b : boxes)
        for (int32_t y = b[1]; y < b[3]; ++y) rows[static_cast<size_t>(y - top)].push_back({b[0], b[2]});
    for (size_t i = 0; i < rows.size(); ++i) {
        auto& spans = rows[i];
        if (spans.empty()) continue;
        auto by_left = [](const Span& a, const Span& b) { return a.left < b.left; };
        if (!std::is_sorted(spans.begin(), spans.end(), by_left)) std::sort(spans.begin(), spans.end(), by_left);
        std::vector<Span> merged;
        for (const Span& sp : spans) {
            // Touching spans join too: [0,5) and [5,8) become [0,8). Taking the larger right edge
            // keeps [0,10) whole when [2,4) lies inside it.
            if (!merged.empty() && sp.left <= merged.back().right) merged.back().right = std::max(merged.back().right, sp.right);
            else merged.push_back(sp);
        }
        r.set_row(top + static_cast<int32_t>(i), std::move(merged));
    }
    return r;
}

// Null means y is outside the stored range; a row inside it may still be an empty list, so callers
// have to handle both. Changing the region can invalidate the pointer.
const std::vector<Span>* Region::row(int32_t y) const {
    if (y < top_ || y >= row_end()) return nullptr;
    return &rows_[static_cast<size_t>(y - top_)];
}

bool Region::contains(int32_t x, int32_t y) const {
    const auto* spans = row(y);
    return spans && covers(*spans, x);
}

// Combining may leave empty rows at either end of the stored range, so the top and bottom come
// from the rows that hold spans.
void Region::box(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    left = top = right = bottom = 0;
    bool first = true;
    for (int32_t y = top_; y < row_end(); ++y) {
        const auto& spans = rows_[static_cast<size_t>(y - top_)];
        if (spans.empty()) continue;
        if (first) { left = spans.front().left; right = spans.back().right; top = y; first = false; }
        left = std::min(left, spans.front().left);
        right = std::max(right, spans.back().right);
        bottom = y + 1;
    }
}

int Region::kind() const {
    if (span_count_ == 0) return NULLREGION;
    // Non-empty rows have at least one span, so unequal counts mean that some row has several.
    if (span_count_ != nonempty_rows_) return COMPLEXREGION;
    // One span per non-empty row: simple when the rows are contiguous and equal.
    const Span* first = nullptr;
    int32_t last_y = 0;
    for (int32_t y = top_; y < row_end(); ++y) {
        const auto& spans = rows_[static_cast<size_t>(y - top_)];
        if (spans.empty()) continue;
        // A gap between rows or a differing span makes the shape more than one rectangle. Empty
        // rows before the first or after the last do not count.
        if (first && (y != last_y + 1 || !(spans[0] == *first))) return COMPLEXREGION;
        if (!first) first = &spans[0];
        last_y = y;
    }
    return SIMPLEREGION;
}

// The stored ranges may differ, as empty rows are ignored. Equal counts of non-empty rows let one
// pass suffice: if all of this region's rows match, the other has none left over.
bool Region::operator==(const Region& other) const {
    if (span_count_ != other.span_count_ || nonempty_rows_ != other.nonempty_rows_) return false;
    for (int32_t y = top_; y < row_end(); ++y) {
        const auto& spans = rows_[static_cast<size_t>(y - top_)];
        if (spans.empty()) continue;
        const auto* theirs = other.row(y);
        if (!theirs || *theirs != spans) return false;
    }
    return true;
}

// Widens the stored range to cover rows top up to bottom and never shrinks it. Growing upwards
// shifts the rows already stored, so top_ has to move with them.
void Region::ensure_rows(int32_t top, int32_t bottom) {
    if (rows_.empty()) {
        top_ = top;
        rows_.resize(static_cast<size_t>(bottom - top));
        return;
    }
    if (top < top_) {
        rows_.insert(rows_.begin(), static_cast<size_t>(top_ - top), {});
        top_ = top;
    }
    if (bottom > row_end()) rows_.resize(static_cast<size_t>(bottom - top_));
}

void Region::set_row(int32_t y, std::vector<Span> spans) {
    ensure_rows(std::min(y, rows_.empty() ? y : top_), std::max(y + 1, rows_.empty() ? y + 1 : row_end()));
    auto& slot = rows_[static_cast<size_t>(y - top_)];
    // Both counts change by the difference between new and old, so this must precede the
    // assignment. Replacing two spans by none takes 2 off the spans and 1 off the non-empty rows.
    span_count_ += static_cast<int64_t>(spans.size()) - static_cast<int64_t>(slot.size());
    nonempty_rows_ += int64_t{!spans.empty()} - int64_t{!slot.empty()};
    slot = std::move(spans);
}

// Edits this region in place. `other` may be this same region: its rows already exist, so the
// range does not grow, and each result is complete before its row is overwritten.
void Region::combine(const Region& other, RegionOp op) {
    // Rows outside `other` are unchanged by OR, XOR and DIFF, and emptied by AND.
    if (op == RegionOp::And) {
        for (int32_t y = top_; y < row_end(); ++y) {
            if (!other.row(y) && !rows_[static_cast<size_t>(y - top_)].empty()) set_row(y, {});
        }
    }
    static const std::vector<Span> kNone;
    for (int32_t y = other.top_; y < other.row_end(); ++y) {
        const auto& theirs = other.rows_[static_cast<size_t>(y - other.top_)];
        const auto* mine = row(y);
        // Under AND an empty row of `other` still has to clear ours; the loop above handled only
        // rows outside its range.
        if (theirs.empty() && op != RegionOp::And) continue;
        if (!mine && (op == RegionOp::And || op == RegionOp::Diff)) continue;
        // Built as a separate list, because set_row may move the rows that `mine` points into.
        auto result = combine_spans(mine ? *mine : kNone, theirs, op);
        if (!mine && result.empty()) continue;
        set_row(y, std::move(result));
    }
    // An empty region drops its stored rows, so the next set_row can start its range anywhere.
    if (span_count_ == 0) {
        rows_.clear();
        top_ = 0;
    }
}

}  // namespace kr32::platform

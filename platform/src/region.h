// A region as one sorted list of horizontal spans per row. Changing a few
// rows (removing a one-pixel-high run, say) costs only those rows, so a
// region carved run by run never pays for a copy of itself.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kr32::platform {

struct Span {
    int32_t left;   // first column inside
    int32_t right;  // first column past the span
    bool operator==(const Span&) const = default;
};

// Region coordinates are held within +-kRegionLimit, far beyond any surface,
// so that a made-up huge rectangle cannot ask for unbounded row storage.
inline constexpr int32_t kRegionLimit = 1 << 17;
inline int32_t clamp_coordinate(int32_t v) { return v < -kRegionLimit ? -kRegionLimit : v > kRegionLimit ? kRegionLimit : v; }

// The most edge crossings of pixel rows a polygon region may have (the
// rows each edge spans, summed): about a fifth of a second of work.
inline constexpr int64_t kMostPolygonCrossings = int64_t{1} << 24;

enum class RegionOp { And, Or, Xor, Diff };

class Region {
public:
    static Region rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    static Region ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Throws std::bad_alloc beyond kMostPolygonCrossings.
    static Region polygon(const std::vector<std::pair<double, double>>& points, bool winding);
    // The union of rectangles given as [left, right) x [top, bottom).
    static Region rects(const std::vector<std::array<int32_t, 4>>& rects);

    bool empty() const { return span_count_ == 0; }
    bool contains(int32_t x, int32_t y) const;
    // Bounding box as [left, right) x [top, bottom); all zero when empty.
    void box(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int kind() const;
    bool operator==(const Region& other) const;

    // this = this op other.
    void combine(const Region& other, RegionOp op);

    const std::vector<Span>* row(int32_t y) const;
    int32_t first_row() const { return top_; }
    int32_t row_end() const { return top_ + static_cast<int32_t>(rows_.size()); }

private:
    void ensure_rows(int32_t top, int32_t bottom);
    void set_row(int32_t y, std::vector<Span> spans);

    int32_t top_ = 0;
    std::vector<std::vector<Span>> rows_;
    int64_t span_count_ = 0;
    int64_t nonempty_rows_ = 0;
};

}  // namespace kr32::platform

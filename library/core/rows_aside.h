// Bands of an in-place walk whose rows read rows below themselves, as they
// were before the call: a band's last rows read the first rows of the
// bands after it, which those bands may have written already. So those
// rows are copied aside for every band before any band writes, and a band
// reads them from there. Bands of at least four times the reach keep the
// copy within a quarter of the rows (see least_rows_aside).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bands.h"
#include "frame.h"
#include "pixels.h"

namespace kr32 {

// The rows a band needs at least when its rows read `reach` rows below.
inline int32_t least_rows_aside(int64_t reach) {
    return least_band(int32_t(std::min<int64_t>(4 * std::max<int64_t>(reach, 0), 65535)));
}

class RowsAside {
public:
    // Bands of `per_band` rows from `top` to `bottom`, whose rows read up
    // to `reach` rows below themselves, pixels [x, x + n) of each. With
    // `in_place` false (or one worker) nothing needs copying.
    RowsAside(const SurfaceView& view, int32_t top, int32_t bottom, int32_t per_band, int32_t reach, int32_t x,
              int32_t n, bool in_place, int workers)
        : view_(view), top_(top), bottom_(bottom), per_band_(per_band), reach_(reach), x_(x), n_(n) {
        if (!in_place || workers < 2 || reach < 1) return;
        const int64_t count = (int64_t{bottom} - top + per_band - 1) / per_band;
        rows_.resize(size_t(count) * size_t(reach) * size_t(n));
        run_bands(count, workers, [&](int64_t k, int) {
            const int32_t end = band_end(k);
            for (int32_t y = end; y < std::min(end + reach, bottom); ++y)
                view.fetch_row(y, x, n, copy_of(k, y));
        });
    }

    // The band's first row and the row past its last.
    int32_t band_top(int64_t k) const { return top_ + int32_t(k) * per_band_; }
    int32_t band_end(int64_t k) const { return std::min(band_top(k) + per_band_, bottom_); }

    // Pixels [x, x + n) of row y as band k reads them (the invalid colour
    // outside the surface's clip): past the band's end, from the copy.
    void fetch(int64_t k, int32_t y, uint32_t* out) const {
        if (from_copy(k, y))
            std::copy_n(rows_.data() + (size_t(k) * size_t(reach_) + size_t(y - band_end(k))) * size_t(n_), n_, out);
        else
            view_.fetch_row(y, x_, n_, out);
    }
    // Whether band k reads row y from the copy (not straight from the surface).
    bool from_copy(int64_t k, int32_t y) const {
        return !rows_.empty() && y >= band_end(k) && y < std::min(band_end(k) + reach_, bottom_);
    }

private:
    uint32_t* copy_of(int64_t k, int32_t y) {
        return rows_.data() + (size_t(k) * size_t(reach_) + size_t(y - band_end(k))) * size_t(n_);
    }
    const SurfaceView& view_;
    int32_t top_, bottom_, per_band_, reach_, x_, n_;
    std::vector<uint32_t> rows_;
};

}  // namespace kr32

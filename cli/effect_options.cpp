/*
 * Finds effects by name, lists their options, and converts colours between #RRGGBB text and the
 * 0x00BBGGRR numbers EffectRun holds. Effects and option ranges are read from kr32app on each
 * call. For a name that matches nothing, the closest of a given list can be found by edit
 * distance.
 */
#include "effect_options.h"

#include <algorithm>
#include <cctype>

namespace kr32cli {

std::vector<Option> options_of(const Effect& e) {
    std::vector<Option> out;
    for (const kr32app::OptionSpec& o : kr32app::option_specs(e))
        out.push_back(Option{QString::fromLatin1(o.name), o.kind, o.minimum, o.maximum, o.initial});
    return out;
}

std::optional<uint32_t> parse_colour(const QString& text) {
    // Exactly six hex digits: toUInt alone would take " 12345", "+12345" and "0x1234".
    if (text.size() != 7 || !text.startsWith('#')) return std::nullopt;
    for (const QChar c : text.mid(1))
        if (!isxdigit(c.toLatin1())) return std::nullopt;
    const uint32_t rgb = text.mid(1).toUInt(nullptr, 16);
    // Swaps red and blue: #FF8000 is read as 0xFF8000 and returned as 0x0080FF.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

QString colour_text(uint32_t c) {
    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

const Effect* find_effect(const QString& name) {
    for (const Effect& e : kr32app::catalogue()) {
        const QString full = QString::fromLatin1(e.name);
        // mid(3) drops the first three characters, so KR2TrsptRgn also answers to trsptrgn.
        if (name.compare(full, Qt::CaseInsensitive) == 0 || name.compare(full.mid(3), Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

QString nearest(const QString& wrong, const std::vector<QString>& names) {
    const QString a = wrong.toLower();
    QString best;
    int best_distance = INT32_MAX;
    for (const QString& candidate : names) {
        const QString b = candidate.toLower();
        // Edit distance, one row at a time.
        std::vector<int> row(static_cast<size_t>(b.size()) + 1);
        for (int j = 0; j <= b.size(); ++j) row[size_t(j)] = j;
        for (int i = 1; i <= a.size(); ++i) {
            // Keeps the previous row's value at j - 1, which the update in place has overwritten
            // by then.
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= b.size(); ++j) {
                const int up = row[size_t(j)];
                row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = up;
            }
        }
        // Strictly less, so the earliest candidate wins a tie; there is no distance limit, and
        // only an empty list gives a null string.
        if (row.back() < best_distance) best_distance = row.back(), best = candidate;
    }
    return best;
}

}  // namespace kr32cli

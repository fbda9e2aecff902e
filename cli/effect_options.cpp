#include "effect_options.h"

#include <algorithm>
#include <cctype>

namespace kr32cli {

using kr32app::Bar;
using kr32app::Feeds;

namespace {

// The bar whose value reaches `feeds`, if the effect has one.
const Bar* bar_for(const Effect& e, Feeds feeds) {
    if (e.bar1.feeds == feeds) return &e.bar1;
    if (e.bar2.feeds == feeds) return &e.bar2;
    return nullptr;
}

std::optional<Option> from_bar(const Effect& e, const QString& name, Feeds feeds) {
    const Bar* b = bar_for(e, feeds);
    if (!b) return std::nullopt;
    if (b->tenths) return Option{name, OptionKind::Decimal, b->minimum / 10.0, b->maximum / 10.0, b->initial / 10.0};
    return Option{name, OptionKind::Integer, double(b->minimum), double(b->maximum), double(b->initial)};
}

}  // namespace

std::vector<Option> options_of(const Effect& e) {
    std::vector<Option> out;
    for (const kr32app::Param& p : e.signature.params) {
        const QString name = QString::fromLatin1(p.name);
        std::optional<Option> o;
        if (name == "Num") o = from_bar(e, name, Feeds::Num);
        else if (name == "Speed") o = from_bar(e, name, Feeds::Speed);
        else if (name == "FillMode") o = from_bar(e, name, Feeds::FillMode);
        else if (name == "Angle") o = from_bar(e, name, Feeds::Angle);
        else if (name == "SelLux") o = from_bar(e, name, Feeds::SelLux);
        else if (name == "wNum") o = from_bar(e, name, Feeds::WNum);
        else if (name == "hNum") o = from_bar(e, name, Feeds::HNum);
        else if (name == "Ray") o = from_bar(e, name, Feeds::GlassSize);
        else if (name == "Zoom") o = from_bar(e, name, Feeds::MagnifyZoom);
        else if (name == "Mode") o = Option{name, OptionKind::Integer, 0, 1, 0};
        else if (name == "Color") o = Option{name, OptionKind::Colour, 0, 0, double(kr32app::kDefaultColor)};
        else if (name == "Color1") o = Option{name, OptionKind::Colour, 0, 0, double(kr32app::kDefaultColor1)};
        else if (name == "Color2") o = Option{name, OptionKind::Colour, 0, 0, double(kr32app::kDefaultColor2)};
        else if (name == "PtX") o = Option{name, OptionKind::Column};
        else if (name == "Pty" || name == "PtY") o = Option{name, OptionKind::Row};
        if (o) out.push_back(*o);
    }
    return out;
}

bool takes_second_picture(const Effect& e) { return e.pictures == kr32app::Pictures::Second; }

bool needs_second_picture(const Effect& e, int num) {
    if (!takes_second_picture(e)) return false;
    return e.signature.call != kr32app::Call::Fill || num == 3;
}

std::optional<uint32_t> parse_colour(const QString& text) {
    // Exactly six hex digits: toUInt alone would take " 12345", "+12345" and "0x1234".
    if (text.size() != 7 || !text.startsWith('#')) return std::nullopt;
    for (const QChar c : text.mid(1))
        if (!isxdigit(c.toLatin1())) return std::nullopt;
    const uint32_t rgb = text.mid(1).toUInt(nullptr, 16);
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

QString colour_text(uint32_t c) {
    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

const Effect* find_effect(const QString& name) {
    for (const Effect& e : kr32app::catalogue()) {
        const QString full = QString::fromLatin1(e.name);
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
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= b.size(); ++j) {
                const int up = row[size_t(j)];
                row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = up;
            }
        }
        if (row.back() < best_distance) best_distance = row.back(), best = candidate;
    }
    return best;
}

}  // namespace kr32cli

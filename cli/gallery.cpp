/*
 * Runs each effect of the catalogue on one picture and writes the results, their thumbnails, a
 * contact sheet and an HTML page into a folder. The picture is loaded and the folders are made
 * first; a failure there ends the run before any tile. Workers then draw effect numbers from a
 * shared counter, and each effect fills its own slot of one vector of tiles, sized beforehand, so
 * slots need no lock while the failure count and the callbacks do. The sheet and the page read
 * that vector, so they are made after the workers are joined.
 */
#include "gallery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "batch.h"
#include "command_line_texts.h"
#include "output_file.h"
#include "pictures.h"

namespace kr32cli {

namespace {

// The sheet's grid follows from these: a column takes 200 + 8 = 208 pixels and a row 200 + 22 + 8
// = 230, with one more gap at the left and at the top.
constexpr int kThumb = 400, kSheetThumb = 200, kColumns = 6, kLabel = 22, kGap = 8;
constexpr int kFullQuality = 90, kThumbQuality = 85;

// One tile: the original or an effect's result.
struct Made {
    // `file` and `thumb` are relative to the gallery's folder, since they serve both as paths to
    // write and as links in the page.
    QString name, file, thumb, description, options;
    QImage sheet_thumb;  // the contact sheet's
    // True only once the full-size picture and its thumbnail are both saved; the page leaves out
    // the other tiles.
    bool ok = false;
};

// The contact sheet: thumbnails of at most kSheetThumb square in a grid,
// each named below.
QImage contact_sheet(const std::vector<Made>& made) {
    // Rounded up, so that a last row partly filled has its place: 13 tiles give (13 + 5) / 6 = 3
    // rows.
    const int rows = (static_cast<int>(made.size()) + kColumns - 1) / kColumns;
    QImage sheet(kColumns * (kSheetThumb + kGap) + kGap, rows * (kSheetThumb + kLabel + kGap) + kGap,
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    for (size_t i = 0; i < made.size(); ++i) {
        const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        // Tile 7 falls in column 1, row 1, and so at x = 8 + 208 = 216, y = 8 + 230 = 238.
        const QRect cell(kGap + col * (kSheetThumb + kGap), kGap + row * (kSheetThumb + kLabel + kGap), kSheetThumb,
                         kSheetThumb);
        const QImage& thumb = made[i].sheet_thumb;
        // An effect that gave no picture leaves its cell empty but keeps its name below, so the
        // tiles after it do not move up. A thumbnail of 200 x 150 is drawn 25 pixels down, centred
        // in its cell.
        if (!thumb.isNull())
            p.drawImage(cell.x() + (kSheetThumb - thumb.width()) / 2, cell.y() + (kSheetThumb - thumb.height()) / 2,
                        thumb);
        p.setPen(Qt::black);
        p.drawText(QRect(cell.x(), cell.bottom() + 2, kSheetThumb, kLabel), Qt::AlignHCenter | Qt::AlignTop,
                   made[i].name);
    }
    return sheet;
}

QString page(const std::vector<Made>& made, const QString& input) {
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Korel32 effects on %1</title>\n<style>\n"
                       "body { font-family: sans-serif; margin: 2em; }\n"
                       ".effects { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); "
                       "gap: 1.5em; }\n"
                       "figure { margin: 0; } img { max-width: 100%; } figcaption { font-size: 0.9em; }\n"
                       "code { font-size: 0.95em; color: #444; }\n"
                       "</style>\n</head>\n<body>\n<h1>Korel32 effects on %1</h1>\n"
                       "<p>The picture, then every effect with the options under its tile (each effect's defaults, "
                       "or values that show it better; an animation shows its middle frame). Each thumbnail links "
                       "to the full-size result. <a href=\"contact-sheet.png\">Contact sheet</a>.</p>\n"
                       "<div class=\"effects\">\n")
                       .arg(QFileInfo(input).fileName().toHtmlEscaped());  // the name alone: no folder of the user's
    for (const Made& m : made) {
        if (!m.ok) continue;
        // The five texts go in with one call of arg(), which replaces all the markers in a single
        // pass: a "%1" within a description stays as it is. Chained calls would substitute into
        // texts already inserted.
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%2\" alt=\"%3\"></a>"
                               "<figcaption><b>%3</b> %4<br><code>%5</code></figcaption></figure>\n")
                    .arg(m.file.toHtmlEscaped(), m.thumb.toHtmlEscaped(), m.name.toHtmlEscaped(),
                         m.description.toHtmlEscaped(), m.options.toHtmlEscaped());
    }
    return html + QStringLiteral("</div>\n</body>\n</html>\n");
}

bool write_text(const QString& path, const QString& text, QString& error) {
    kr32app::OutputFile file(path);
    const QByteArray bytes = text.toUtf8();
    QString reason;
    // The order matters: the commit is reached only when every byte was taken. A short write sets
    // no `reason`, so the device's own error is told instead.
    if (!file.open(reason) || file.device()->write(bytes) != bytes.size() || !file.commit(reason)) {
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, reason.isEmpty() ? file.device()->errorString() : reason);
        return false;
    }
    return true;
}

// The options of a run as the command line writes them.
QString options_text(const EffectRun& run) {
    QStringList parts;
    for (const Option& o : options_of(*run.effect)) {
        const double v = run.values.value(o.name);
        const QString value = o.kind == OptionKind::Colour    ? colour_text(static_cast<uint32_t>(v))
                              : o.kind == OptionKind::Decimal ? QString::number(v, 'f', 1)
                                                              : QString::number(v);
        parts << QStringLiteral("--%1 %2").arg(o.name, value);
    }
    // An effect without a "Num" option is asked with 0, the hash's default.
    if (needs_second_picture(*run.effect, static_cast<int>(run.values.value(QStringLiteral("Num")))))
        parts << QStringLiteral("--with (the picture mirrored)");
    return parts.isEmpty() ? QStringLiteral("(no options)") : parts.join(QLatin1Char(' '));
}

// The effect's defaults, with its showcase values over them.
EffectRun showcase_run(const Effect& e, const QImage& second, qint64 max_pixels) {
    EffectRun run{&e, {}, takes_second_picture(e) ? second : QImage(), {}, {}, max_pixels, {}, {}};
    // Columns and rows get no value here, as they depend on the picture: the run goes through
    // options_for_picture, with the picture's size, before it is used.
    for (const Option& o : options_of(e))
        if (o.kind != OptionKind::Column && o.kind != OptionKind::Row) run.values.insert(o.name, o.initial);
    if (const char* showcase = kr32app::command_line_text(e).showcase) {
        const QStringList words = QString::fromLatin1(showcase).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The words come in pairs, option then value: "--Num 3" is stored as Num = 3, the two
        // dashes cut off. A last word without a partner is ignored.
        for (qsizetype k = 0; k + 1 < words.size(); k += 2) run.values.insert(words[k].mid(2), words[k + 1].toDouble());
    }
    return run;
}

// An animation ends on the picture itself: its tile shows the frame
// halfway through, counted in a first run and taken in a second.
QImage middle_frame(const EffectRun& run, const QImage& picture, QString& error) {
    EffectRun counting = run;
    int frames = 0;
    counting.wants_frame = [&](int) {
        ++frames;
        return false;
    };
    counting.frame = [](const QImage&) {};
    // No frame drawn gives a null image with `error` still empty; the caller puts its own message
    // there.
    if (apply_effect(counting, picture, error).isNull() || frames == 0) return {};
    EffectRun taking = run;
    QImage middle;
    // Frames are numbered from 0: of 9 the one numbered 4 is taken, of a single one number 0. Both
    // runs must keep the same options, or the count would not fit the second.
    taking.wants_frame = [&](int n) { return n == frames / 2; };
    taking.frame = [&](const QImage& frame) { middle = frame; };
    if (apply_effect(taking, picture, error).isNull()) return {};
    return middle;
}

// The full-size picture (JPEG, or PNG where it has transparency) and its
// thumbnail; false, with `error` said, when either cannot be written.
bool write_tile(const QString& folder, const QImage& picture, Made& m, QString& error) {
    // The image's format decides, not its pixels: one with an alpha channel becomes a PNG even
    // where it is wholly opaque.
    const bool alpha = picture.hasAlphaChannel();
    m.file = m.name + (alpha ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    m.thumb = QStringLiteral("thumbs/") + m.name + (alpha ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    // Only ever reduced: a picture within 400 x 400 is its own thumbnail.
    const QImage thumb = picture.width() > kThumb || picture.height() > kThumb
                             ? picture.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : picture;
    // Scaled to fit the square in either direction: 400 x 200 becomes 200 x 100, and a picture of
    // 100 x 50 is enlarged to that size too.
    m.sheet_thumb = thumb.scaled(kSheetThumb, kSheetThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return save_picture(picture, QDir(folder).filePath(m.file), error, alpha ? -1 : kFullQuality) &&
           save_picture(thumb, QDir(folder).filePath(m.thumb), error, alpha ? -1 : kThumbQuality);
}

}  // namespace

int make_gallery(const QString& input, const QString& folder, int workers, const ReadRules& reading,
                 const std::function<void(const QString&)>& report,
                 const std::function<void(int, int)>& progress) {
    QString error, note;
    QImage picture;
    if (!load_picture(input, reading, picture, error, &note)) {
        report(error);
        return 1;
    }
    if (!note.isEmpty()) report(note);
    const qint64 max_pixels = reading.budget;
    // Making the inner folder makes the gallery's folder with it.
    if (QString reason; !kr32app::make_folders(QDir(folder).filePath(QStringLiteral("thumbs")), reason)) {
        report(QStringLiteral("cannot make the folder \"%1\": %2").arg(folder, reason));
        return 1;
    }
    const QImage second = picture.mirrored(true, false);
    // The picture reduced to 27 colours, for the effects that work on areas of one colour.
    EffectRun reduce{find_effect(QStringLiteral("KR2Palette")), {{QStringLiteral("Num"), 3}}, {}, {}, {}, max_pixels, {}, {}};
    // A failure here is not counted: `flat` is then null, and the effects meant for it run on the
    // picture itself.
    const QImage flat = apply_effect(reduce, picture, error);
    const auto& all = kr32app::catalogue();
    // The original first, then the effects in the catalogue's order.
    std::vector<Made> made(all.size() + 1);
    int failures = 0;
    made[0].name = QStringLiteral("original");
    made[0].description = QStringLiteral("the picture as read");
    made[0].options = QFileInfo(input).fileName();
    made[0].ok = write_tile(folder, picture, made[0], error);
    if (!made[0].ok) {
        report(error);
        ++failures;
    }
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    // Makes the tile of effect `i`. It may be the whole body of a thread, where an escaping
    // exception would end the program, hence the catch around the work.
    auto one = [&](size_t i) {
        const Effect& e = all[i];
        Made& m = made[i + 1];
        m.name = QString::fromLatin1(e.name);
        m.description = QString::fromUtf8(kr32app::command_line_text(e).summary);
        QString e_error;
        EffectRun own;
        QImage result;
        const bool on_flat = kr32app::command_line_text(e).on_flat_colours && !flat.isNull();
        const QImage& start = on_flat ? flat : picture;
        try {
            if (options_for_picture(showcase_run(e, second, max_pixels), start.size(), own, e_error)) {
                m.options = (on_flat ? QStringLiteral("on the picture reduced to 27 colours (KR2Palette --Num 3): ")
                                     : QString()) +
                            options_text(own);
                result = e.signature.call == kr32app::Call::Animation ? middle_frame(own, start, e_error)
                                                                      : apply_effect(own, start, e_error);
                if (result.isNull() && e_error.isEmpty()) e_error = QStringLiteral("the animation drew no frame");
            }
            m.ok = !result.isNull() && write_tile(folder, result, m, e_error);
        } catch (const std::exception&) {  // memory or a thread short
            m.ok = false;
            e_error = QStringLiteral("not enough memory");
        }
        // Held for the count and both callbacks, so that they run one at a time and `progress`
        // gets its numbers in rising order.
        std::lock_guard lock(mutex);
        if (!m.ok) {
            ++failures;
            report(QStringLiteral("%1: %2").arg(m.name, e_error));
        }
        if (progress) progress(++done, static_cast<int>(all.size()));
    };
    auto worker = [&] {
        // Each number is handed out once, so no two workers share a tile; a worker stops at its
        // first number past the end.
        for (size_t i = next++; i < all.size(); i = next++) {
            try {
                // Each effect gets a thread of its own, so state kept per thread, such as the
                // random generator's, starts fresh whatever ran before. The worker waits for it,
                // so there is at most one effect per worker at a time.
                std::thread(one, i).join();
            } catch (const std::system_error&) {
                one(i);  // no thread to be had: on this one
            }
        }
    };
    std::vector<std::thread> pool;
    // Counted from 1 because the calling thread works too: 4 workers start 3 threads, and 0 or
    // fewer leave the calling thread alone.
    for (int k = 1; k < std::max(1, workers); ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();

    // When the sheet cannot be saved the page is not written, and the two together count as one
    // failure.
    if (!save_picture(contact_sheet(made), QDir(folder).filePath(QStringLiteral("contact-sheet.png")), error) ||
        !write_text(QDir(folder).filePath(QStringLiteral("index.html")), page(made, input), error)) {
        report(error);
        ++failures;
    }
    return failures;
}

}  // namespace kr32cli

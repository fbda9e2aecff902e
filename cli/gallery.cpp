#include "gallery.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "batch.h"
#include "pictures.h"

namespace kr32cli {

namespace {

constexpr int kThumb = 200, kColumns = 6, kLabel = 22, kGap = 8;

struct Made {
    QString name, file, description;
    QImage result;
};

// The contact sheet: thumbnails of at most kThumb x kThumb in a grid, each
// named below.
QImage contact_sheet(const std::vector<Made>& made) {
    const int rows = (static_cast<int>(made.size()) + kColumns - 1) / kColumns;
    QImage sheet(kColumns * (kThumb + kGap) + kGap, rows * (kThumb + kLabel + kGap) + kGap, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    for (size_t i = 0; i < made.size(); ++i) {
        const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        const QRect cell(kGap + col * (kThumb + kGap), kGap + row * (kThumb + kLabel + kGap), kThumb, kThumb);
        if (!made[i].result.isNull()) {
            const QImage thumb = made[i].result.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage(cell.x() + (kThumb - thumb.width()) / 2, cell.y() + (kThumb - thumb.height()) / 2, thumb);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(cell.x(), cell.bottom() + 2, kThumb, kLabel), Qt::AlignHCenter | Qt::AlignTop, made[i].name);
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
                       "</style>\n</head>\n<body>\n<h1>Korel32 effects on %1</h1>\n"
                       "<p>Every effect with its default options. <a href=\"contact-sheet.png\">Contact sheet</a>.</p>\n"
                       "<div class=\"effects\">\n")
                       .arg(input.toHtmlEscaped());
    for (const Made& m : made) {
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\" alt=\"%2\"></a>"
                               "<figcaption><b>%2</b><br>%3</figcaption></figure>\n")
                    .arg(m.file.toHtmlEscaped(), m.name.toHtmlEscaped(), m.description.toHtmlEscaped());
    }
    return html + QStringLiteral("</div>\n</body>\n</html>\n");
}

bool write_text(const QString& path, const QString& text, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush() || !file.commit()) {
        // (flush first: commit() misses a failure of the bytes it writes on closing)
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString().toLower());
        return false;
    }
    return true;
}

}  // namespace

int make_gallery(const QString& input, const QString& folder, int workers, qint64 max_pixels,
                 const std::function<void(const QString&)>& report,
                 const std::function<void(int, int)>& progress) {
    QString error;
    QImage picture;
    if (!load_picture(input, max_pixels, picture, error)) {
        report(error);
        return 1;
    }
    if (!QDir().mkpath(folder)) {
        report(QStringLiteral("cannot make the folder \"%1\"").arg(folder));
        return 1;
    }
    const QImage second = picture.mirrored(true, false);
    const auto& all = kr32app::catalogue();
    std::vector<Made> made(all.size());
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0}, done{0};
    std::mutex mutex;
    auto one = [&](size_t i) {
        const Effect& e = all[i];
        Made& m = made[i];
        m.name = QString::fromLatin1(e.name);
        m.file = m.name + QStringLiteral(".png");
        m.description = QString::fromUtf8(e.description);
        EffectRun run{&e, {}, takes_second_picture(e) ? second : QImage(), {}, max_pixels};
        for (const Option& o : options_of(e))
            if (o.kind != OptionKind::Column && o.kind != OptionKind::Row) run.values.insert(o.name, o.initial);
        QString e_error;
        EffectRun own;
        if (options_for_picture(run, picture.size(), own, e_error)) m.result = apply_effect(own, picture, e_error);
        if (m.result.isNull() || !save_picture(m.result, QDir(folder).filePath(m.file), e_error)) {
            ++failures;
            std::lock_guard lock(mutex);
            report(QStringLiteral("%1: %2").arg(m.name, e_error));
        }
        std::lock_guard lock(mutex);
        if (progress) progress(++done, static_cast<int>(all.size()));
    };
    auto worker = [&] {
        for (size_t i = next++; i < all.size(); i = next++) std::thread(one, i).join();
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < std::max(1, workers); ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();

    if (!save_picture(contact_sheet(made), QDir(folder).filePath(QStringLiteral("contact-sheet.png")), error) ||
        !write_text(QDir(folder).filePath(QStringLiteral("index.html")), page(made, input), error)) {
        report(error);
        ++failures;
    }
    return failures;
}

}  // namespace kr32cli

/*
 * Turns kr32's command line into work and an exit code. run_command_line picks the command: list
 * prints the catalogue, apply runs one effect over pictures through run_batch, and gallery hands
 * one picture to make_gallery. The last two read their words into settings, refuse a bad one
 * through usage_error, set the thread count and then start the work with callbacks that write
 * reports and a progress bar to the error stream. Those callbacks hold that stream by reference,
 * so it must outlive them. The same help texts and catalogue also feed the man pages and the bash
 * completion.
 */
#include "commands.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <mutex>
#include <thread>

#include "batch.h"
#include "command_line_texts.h"
#include "gallery.h"
#include "korel32_control.h"
#include "output_file.h"
#include "pictures.h"
#include "standard_error.h"

namespace kr32cli {

namespace {

// Exit codes: 2 for a command line refused before the work starts, 1 when a picture could not be
// read, worked on or written. man_page_kr32 states the same numbers under EXIT STATUS, so the two
// change together.
constexpr int kUsageError = 2, kFailed = 1;
// More workers than this gain nothing on any machine and may not be had.
constexpr int kMostJobs = 256;

// Printed as it stands and set without line filling in the man page, so line breaks and columns
// are laid out by hand. The man page reads the help texts as Latin-1: keep them to ASCII, or other
// letters come out garbled there.
const char* kHelp =
    "Usage: kr32 COMMAND [ARGUMENTS]\n"
    "Raster effects of the Korel32 library on picture files.\n"
    "\n"
    "Commands:\n"
    "  list                       every effect, its options, their ranges and defaults\n"
    "  apply EFFECT [--OPTION VALUE]... IN... -o OUT\n"
    "                             one effect on each picture\n"
    "  gallery IN -o DIR          every effect on one picture, a contact sheet and a page\n"
    "\n"
    "Run \"kr32 COMMAND --help\" for a command's own options, \"kr32 --version\" for\n"
    "the version.\n"
    "\n"
    "Examples:\n"
    "  kr32 list\n"
    "  kr32 apply invert photo.jpg -o negative.jpg\n"
    "  kr32 apply blur --Num 8 *.png -o blurred/\n"
    "  kr32 gallery photo.jpg -o gallery\n";

const char* kListHelp =
    "Usage: kr32 list\n"
    "Prints every effect: its name, what it does, and its options with their\n"
    "ranges and defaults, as \"kr32 apply\" takes them.\n";

// Limits are typed into this text by hand: 250 and 65536 repeat kDefaultMaxFrames and kMostFrames,
// 256 repeats kMostJobs. An option added to apply needs a line here, its name in the list that
// apply draws suggestions from, and a place in bash_completion's word list.
const char* kApplyHelp =
    "Usage: kr32 apply EFFECT [--OPTION VALUE]... [options] IN... -o OUT\n"
    "Runs EFFECT on the whole of each picture IN and writes the result to OUT: a\n"
    "file for one picture, a folder for several (each result under its picture's\n"
    "name). The format follows OUT's suffix (BMP, PNG, JPEG and others).\n"
    "\n"
    "EFFECT is an export's name, with or without \"KR2\", in any case. Its options\n"
    "are named as in the export's declaration (any case); \"kr32 list\" shows them.\n"
    "Colours are written #RRGGBB. Options left out take their defaults.\n"
    "What Spin, Zoom and RotFrame leave unpainted, and TrsptRgn's key colour in\n"
    "mode 2, is the button face #EFEFEF: the demo's on a desktop without a colour\n"
    "theme of its own.\n"
    "\n"
    "  -o, --output OUT   the result file, or folder for several pictures\n"
    "  --with FILE        the second picture of blend, mix, tiles, texture and fills\n"
    "  --frames DIR       an animation's frames, as numbered PNG files\n"
    "  --max-frames N     of an animation's frames, at most N, evenly spaced and\n"
    "                     the last always (default 250; 1 to 65536)\n"
    "  -j, --jobs N       pictures worked on at once, 1 to 256 (default: every core)\n"
    "  --threads N        threads each picture's effect may use, 1 to 256, or 0 for\n"
    "                     every core (default: the cores shared among the pictures\n"
    "                     worked on at once); any number gives the same pixels\n"
    "  --max-pixels N     the most pixels a picture or a result may have, told from\n"
    "                     its header before it is decoded (default 268435456: a GiB\n"
    "                     at four bytes a pixel); a pixel of 16 bits a channel\n"
    "                     counts twice, as it decodes at eight bytes. A worker\n"
    "                     holds about three copies of its largest picture, and\n"
    "                     standard input at most four bytes a pixel of it\n"
    "  --quality N        a lossy format's quality, 0 to 100 (JPEG's default: 75);\n"
    "                     for PNG the speed of compression, 0 the smallest file,\n"
    "                     100 none (default: 50)\n"
    "  --format EXT       write every result in this format (png, jpg, tif, webp, ...)\n"
    "  --in-place         let results replace the pictures they were made from\n"
    "                     (refused otherwise)\n"
    "  --read-damaged     read what a damaged picture (a file cut short) still\n"
    "                     holds, with a note, instead of refusing it\n"
    "  --seed N           the random effects' generator starts at N, 0 to\n"
    "                     4294967295 (default: its first state, 1), as\n"
    "                     korel32.seed(N) and the browser page's seed\n"
    "  --rect X,Y,W,H     the effect on that rectangle of each picture, for the\n"
    "                     effects whose export takes one (default: the whole)\n"
    "  --digest           print each result's pixel digest and its picture's name;\n"
    "                     -o is then optional (the browser page shows the same)\n"
    "  -q, --quiet        no progress bar\n"
    "  -h, --help         this help\n"
    "\n"
    "IN \"-\" reads the picture from standard input; OUT \"-\" writes the result to\n"
    "standard output, as PNG unless --format says otherwise.\n"
    "A picture is read turned as its orientation (EXIF) says; its colour profile is\n"
    "kept, and its transparency goes with its pixels (moved where the effect moves\n"
    "them). A picture of 16 bits a channel is written at 8, with a note. An\n"
    "animation or a file of several pages is refused.\n"
    "Of what a picture carries beside its pixels, only what cannot hold a copy of\n"
    "them goes with its result: its EXIF (into a JPEG or PNG) without thumbnail or\n"
    "maker note, and its plain text (PNG text chunks, JPEG comments), but not XMP,\n"
    "raw profiles, or text holding long runs of encoded data.\n"
    "\n"
    "Examples:\n"
    "  kr32 apply greyscale --Num 8 photo.jpg -o grey.jpg\n"
    "  kr32 apply flip --Num 1 holiday/*.jpg -o flipped/ --format webp --quality 90\n"
    "  kr32 apply mix --with paper.png --Num 30 scan.png -o mixed.png\n"
    "  kr32 apply wipe --Num 6 --frames frames/ photo.png -o last.png\n"
    "  kr32 apply diffuse --seed 3 --digest photo.png\n"
    "  cat photo.jpg | kr32 apply invert - -o - --format png > negative.png\n";

const char* kGalleryHelp =
    "Usage: kr32 gallery IN -o DIR [-j N] [--threads N] [--max-pixels N] [--read-damaged] [-q]\n"
    "Runs every effect on the picture IN and writes into DIR the picture\n"
    "(original.jpg) and each result (named after the effect: JPEG, or PNG where it\n"
    "has transparency), each with a thumbnail of about 400 pixels in DIR/thumbs,\n"
    "contact-sheet.png and index.html, a page of the thumbnails, each linked to its\n"
    "picture with the options used under it. Each effect takes its defaults, or\n"
    "values that show it better where the defaults change little; an animation\n"
    "shows its middle frame. Effects that take a second picture take IN mirrored\n"
    "left to right.\n"
    "\n"
    "  -o, --output DIR   the folder (made if missing)\n"
    "  -j, --jobs N       effects worked on at once, 1 to 256 (default: every core)\n"
    "  --threads N        threads each effect may use, 0 to 256 (default: the\n"
    "                     cores shared among the effects worked on at once)\n"
    "  --max-pixels N     the most pixels the picture or a result may have\n"
    "                     (default 268435456, as kr32 apply --help says)\n"
    "  --read-damaged     read what a damaged picture still holds, with a note\n"
    "  -q, --quiet        no progress bar\n"
    "  -h, --help         this help\n"
    "\n"
    "Example:\n"
    "  kr32 gallery photo.jpg -o gallery && xdg-open gallery/index.html\n";

bool is_help(const QString& a) { return a == "-h" || a == "--help"; }

// An existing file, whatever the names and links that lead to it.
using FileIdentity = std::pair<quint64, quint64>;  // device, inode

// stat follows symbolic links, so a link and its target give the same pair, as do two hard links
// to one file. Nothing comes back for an empty path, "-", a path that does not exist yet or one
// that is not a regular file: an output to /dev/null holds no picture that could be lost.
std::optional<FileIdentity> identity_of(const QString& path) {
    struct stat s;
    if (path.isEmpty() || path == kStandardStream || ::stat(QFile::encodeName(path).constData(), &s) != 0 ||
        !S_ISREG(s.st_mode))
        return std::nullopt;
    return FileIdentity{quint64(s.st_dev), quint64(s.st_ino)};
}

// Like identity_of, for a folder: a link or another spelling of its path compares equal. A folder
// still to be made has no identity, and frames_clash then falls back on comparing paths.
std::optional<FileIdentity> folder_identity(const QString& path) {
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0 || !S_ISDIR(s.st_mode)) return std::nullopt;
    return FileIdentity{quint64(s.st_dev), quint64(s.st_ino)};
}

// The frame number in `name` when it is one of the frames written for a
// picture of base name `base` ("base-0001.png" on, at most `most`); 0 when
// it is not.
int frame_number(const QString& name, const QString& base, int most) {
    // The name must come apart the way effect_stage in batch.cpp puts it together: base, hyphen,
    // number padded to four digits, ".png". The prefix ends in a hyphen, which ".png" does not
    // contain, so the two ends cannot overlap and the length of the middle is never negative.
    const QString prefix = base + QLatin1Char('-'), suffix = QStringLiteral(".png");
    if (!name.startsWith(prefix) || !name.endsWith(suffix)) return 0;
    const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Four digits is the padding, five the length of kMostFrames. Testing for 0 to 9 keeps out
    // signs and blanks, which toInt would accept.
    if (digits.size() < 4 || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return 0;
    const int n = digits.toInt();
    // Writing the number out again weeds out paddings that effect_stage does not produce: "0012"
    // gives 12 and comes back as "0012", a match; "00012" also gives 12 but comes back as "0012",
    // so it is no frame. With `most` at 250, "0251" is none either.
    return n >= 1 && n <= most && digits == QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) ? n : 0;
}

// Why the frames written into `frames` (each picture's as "BASE-NNNN.png")
// would meet a picture the batch reads or a file it writes, or each other;
// empty when they meet nothing. A frame written over a picture not yet
// read would be read in its place.
QString frames_clash(const std::vector<Job>& batch, const QStringList& read, const QString& frames, int max_frames) {
    // Keyed by base name because a frame's name holds nothing else of its picture: a/photo.jpg and
    // b/photo.png would both write photo-0001.png. The same picture given twice is caught here as
    // well.
    QHash<QString, QString> bases;  // a base name, the picture it is of
    for (const Job& job : batch) {
        const QString base = QFileInfo(job.input).completeBaseName();
        if (const auto it = bases.constFind(base); it != bases.constEnd())
            return QStringLiteral("the frames of \"%1\" and \"%2\" would have the same names in \"%3\"")
                .arg(*it, job.input, frames);
        bases.insert(base, job.input);
    }
    // The same folder: the same one on the disk, or, where it is still to be
    // made, the same name.
    const auto folder = folder_identity(frames);
    const QString frames_path = QDir::cleanPath(QFileInfo(frames).absoluteFilePath());
    QStringList files = read;
    for (const Job& job : batch) files << job.output;
    for (const QString& file : files) {
        if (file.isEmpty() || file == kStandardStream) continue;
        const QFileInfo info(file);
        const auto in = folder_identity(info.absolutePath());
        // Device and inode decide when both folders exist; if either is missing, the cleaned
        // absolute paths do. A file in another folder cannot meet a frame, whatever its name.
        if (folder && in ? in != folder : QDir::cleanPath(info.absolutePath()) != frames_path) continue;
        // Each base is tried on each file, since a frame of one picture may land on another: with
        // photo.jpg in the batch, an input photo-0003.png in the frames' folder is refused once
        // max_frames is 3 or more. The test goes by name, before it is known how many frames the
        // effect draws.
        for (auto it = bases.cbegin(); it != bases.cend(); ++it)
            if (frame_number(info.fileName(), it.key(), max_frames))
                return QStringLiteral("a frame of \"%1\" would be written over \"%2\", which the batch %3")
                    .arg(it.value(), file, read.contains(file) ? QStringLiteral("reads") : QStringLiteral("writes"));
    }
    return {};
}

// The switch has no default case, so a compiler that checks enum switches can point out a kind
// added later. apply quotes this text in its out-of-range message too.
QString option_range(const Option& o) {
    switch (o.kind) {
        case OptionKind::Integer: return QStringLiteral("%1..%2").arg(o.minimum).arg(o.maximum);
        case OptionKind::Decimal: return QStringLiteral("%1..%2").arg(o.minimum, 0, 'f', 1).arg(o.maximum, 0, 'f', 1);
        case OptionKind::Colour: return QStringLiteral("#RRGGBB");
        case OptionKind::Column: return QStringLiteral("a column of the picture");
        case OptionKind::Row: return QStringLiteral("a row of the picture");
    }
    return {};
}

// A column or row has no number to show, as its middle depends on the picture and is worked out by
// options_for_picture. `initial` is a plain number for the other kinds, so a colour is cast back
// to its 32 bits before it is written as text.
QString option_default(const Option& o) {
    switch (o.kind) {
        case OptionKind::Integer: return QString::number(o.initial);
        case OptionKind::Decimal: return QString::number(o.initial, 'f', 1);
        case OptionKind::Colour: return colour_text(static_cast<uint32_t>(o.initial));
        case OptionKind::Column:
        case OptionKind::Row: return QStringLiteral("the middle");
    }
    return {};
}

// An effect's line and its options, as "kr32 list" shows them.
void print_effect(QTextStream& out, const Effect& e) {
    out << e.name << "  " << QString::fromUtf8(kr32app::command_line_text(e).summary) << "\n";
    for (const Option& o : options_of(e))
        out << "    --" << o.name << "  " << option_range(o) << "  (default " << option_default(o) << ")\n";
    if (takes_second_picture(e))
        out << "    --with FILE  the second picture" << (e.signature.call == kr32app::Call::Fill ? " (mode 3 only)" : "")
            << "\n";
}

int list(QTextStream& out) {
    for (const Effect& e : kr32app::catalogue()) print_effect(out, e);
    return 0;
}

// "kr32 apply EFFECT --help": the effect, its options, what each mode
// number does, and the demo's own words for them.
int effect_help(QTextStream& out, const Effect& e) {
    out << "Usage: kr32 apply " << e.name << " [--OPTION VALUE]... [options] IN... -o OUT\n\n";
    print_effect(out, e);
    const kr32app::CommandLineText& text = kr32app::command_line_text(e);
    if (text.modes) {
        out << "\nModes (--Num):\n";
        for (const QString& mode : QString::fromUtf8(text.modes).split(QStringLiteral("; ")))
            out << "    " << mode << "\n";
    }
    const QString short_name = QString::fromLatin1(e.name).mid(3).toLower();
    out << "\nExample:\n    kr32 apply " << short_name << ' '
        << (text.showcase ? QString::fromLatin1(text.showcase) + ' ' : QString())
        << (takes_second_picture(e) ? QStringLiteral("--with texture.png ") : QString()) << "photo.jpg -o "
        << short_name << ".jpg\n";
    out << "\nThe demo's description: " << QString::fromUtf8(e.description) << "\n";
    // The demo's text may have Windows line ends and blank edges. Both are dealt with before the
    // test for emptiness, so that a text of nothing but blanks prints no heading.
    const QString modes = QString::fromUtf8(e.options).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
    if (!modes.isEmpty()) {
        out << "\nAs the demo describes its options:\n";
        for (const QString& line : modes.split('\n')) out << "    " << line.trimmed() << "\n";
    }
    out << "\nRun \"kr32 apply --help\" for the options every effect takes.\n";
    return 0;
}

int usage_error(QTextStream& err, const QString& message) {
    err << "kr32: " << message << "\n";
    return kUsageError;
}

// Held to the range parse_jobs accepts, so the default is a value the user could have typed: 512
// cores give 256.
int default_jobs() { return std::clamp(Korel32Cores(), 1, kMostJobs); }

// A count of threads for each call: a whole number from 0 (every core) to
// kMostJobs.
bool parse_threads(const QString& text, int& threads) {
    // `threads` is written even when the text is refused, so a caller must not go on with it after
    // false. parse_jobs and parse_pixels behave the same way.
    bool ok = false;
    threads = text.toInt(&ok);
    return ok && threads >= 0 && threads <= kMostJobs;
}

// The threads each call may use: as asked, else the cores shared among the
// `at_once` calls that run together, so that workers times threads stays
// within the cores.
void set_threads(int asked, int at_once) {
    // `asked` is -1 when --threads was not given; 0 is passed on and means every core. Eight cores
    // among three calls give 8 / 3 = 2 threads each. Eight among sixteen would divide to 0, and so
    // would ask for every core in each call: hence the floor of 1.
    Korel32SetThreads(asked >= 0 ? asked : std::max(1, Korel32Cores() / std::max(at_once, 1)));
}

// A count of workers: a whole number from 1 to kMostJobs.
bool parse_jobs(const QString& text, int& jobs) {
    bool ok = false;
    jobs = text.toInt(&ok);
    return ok && jobs >= 1 && jobs <= kMostJobs;
}

// A pixel budget: a whole number from 1 to kMostPixels, beyond which no
// picture kr32 takes can reach (its sides at most kLargestSide, each pixel
// counted at most four times): larger numbers would overflow the sizes
// weighed against it.
constexpr qint64 kMostPixels = qint64(kLargestSide) * kLargestSide * 4;

bool parse_pixels(const QString& text, qint64& pixels) {
    bool ok = false;
    pixels = text.toLongLong(&ok);
    return ok && pixels >= 1 && pixels <= kMostPixels;
}

QString pixels_wanted(const QString& flag) {
    return QStringLiteral("%1 needs a number of pixels, 1 to %2").arg(flag).arg(kMostPixels);
}

// A progress bar on standard error for more than a few pictures, when it is
// a terminal and not silenced.
std::function<void(int, int)> progress_bar(int total, bool quiet, QTextStream& err) {
    // An empty function means no bar, and run_batch tests for it before calling. In a file or a
    // pipe the carriage returns would pile up as text, hence the terminal test.
    if (quiet || total <= 3 || !standard_error_is_terminal()) return {};
    return [&err](int done, int all) {
        constexpr int kWidth = 30;
        // The division rounds down, so the bar is full only when `done` reaches `all`: 7 of 20
        // gives 7 * 30 / 20 = 10 marks and 20 dots. The test on `all` keeps a total of 0 from
        // being divided by.
        const int filled = all ? done * kWidth / all : kWidth;
        // The carriage return makes each call draw over the last bar. With no line end until the
        // last picture, the flush below is what brings the bar to the screen.
        err << "\r[" << QString(filled, '#') << QString(kWidth - filled, '.') << "] " << done << "/" << all;
        if (done == all) err << "\n";
        err.flush();
    };
}

// Reporting from worker threads, one line at a time.
std::function<void(const QString&)> reporter(QTextStream& err) {
    // Held by a shared pointer because a std::function must be copyable and a mutex is not; copies
    // of the reporter then share one lock.
    auto mutex = std::make_shared<std::mutex>();
    const bool terminal = standard_error_is_terminal();
    return [&err, mutex, terminal](const QString& message) {
        std::lock_guard lock(*mutex);
        err << (terminal ? "\r" : "") << "kr32: " << message << "\n";  // over a progress bar
        err.flush();
    };
}

// Works in stages whose order matters: the words are read into `run` and local settings, options
// left out take their defaults, the second picture is loaded, the jobs are planned, and clashes
// between files are refused. Folders are made and pictures written after that, so a command
// refused by those checks leaves the disk as it was. The return value is the exit code.
int apply(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) return usage_error(err, QStringLiteral("apply needs an effect (\"kr32 apply --help\")"));
    if (is_help(args.front())) {
        out << kApplyHelp;
        return 0;
    }
    const Effect* effect = find_effect(args.front());
    if (!effect) {
        std::vector<QString> names;
        for (const Effect& e : kr32app::catalogue()) names.push_back(QString::fromLatin1(e.name));
        return usage_error(err, QStringLiteral("unknown effect \"%1\" (did you mean %2?)")
                                    .arg(args.front(), nearest(args.front(), names)));
    }
    const std::vector<Option> options = options_of(*effect);
    // One run serves the whole batch: the workers share it by const reference, and effect_stage
    // makes a copy for each picture to hold what depends on its size. The braces fill the members
    // by position, so a member added to EffectRun can shift what lands where.
    EffectRun run{effect, {}, {}, {}, {}, kr32app::kDefaultPixelBudget, {}, {}};
    QString output, with, frames;
    int jobs = default_jobs();
    bool quiet = false, in_place = false, take_damaged = false, digest = false;
    // For threads, and for quality below, -1 stands for "not given": set_threads then shares out
    // the cores, and the codec takes its own default.
    int max_frames = kDefaultMaxFrames, threads = -1;
    int quality = -1;
    QString format;
    QStringList inputs;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        auto next = [&](QString& into) {
            // Steps `i` past the value, so that the loop does not read it again as a word of its
            // own. The word is taken as it stands, which lets "-" or a negative number be a value.
            // False means the line ended first.
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        QString v;
        if (is_help(a)) {
            return effect_help(out, *effect);
        } else if (a == "-o" || a == "--output") {
            if (!next(output)) return usage_error(err, QStringLiteral("%1 needs a file or folder").arg(a));
        } else if (a == "--with") {
            if (!next(with)) return usage_error(err, QStringLiteral("--with needs a picture"));
        } else if (a == "--frames") {
            if (!next(frames)) return usage_error(err, QStringLiteral("--frames needs a folder"));
        } else if (a == "--max-frames") {
            // `number` stays false when the value is missing as well as when it is unreadable, so
            // one message serves both. --quality and --seed below work the same way.
            bool number = false;
            if (next(v)) max_frames = v.toInt(&number);
            if (!number || max_frames < 1 || max_frames > kMostFrames)
                return usage_error(err, QStringLiteral("--max-frames needs a number of frames, 1 to %1").arg(kMostFrames));
        } else if (a == "-j" || a == "--jobs") {
            if (!next(v) || !parse_jobs(v, jobs))
                return usage_error(err, QStringLiteral("%1 needs a number of pictures at once, 1 to %2").arg(a).arg(kMostJobs));
        } else if (a == "--threads") {
            if (!next(v) || !parse_threads(v, threads))
                return usage_error(err, QStringLiteral("--threads needs a number of threads, 0 to %1").arg(kMostJobs));
        } else if (a == "--max-pixels") {
            if (!next(v) || !parse_pixels(v, run.max_pixels))
                return usage_error(err, pixels_wanted(a));
        } else if (a == "--format") {
            if (!next(format) || !writable_suffix(format))
                return usage_error(err, QStringLiteral("--format needs a format pictures can be written in (png, jpg, ...)"));
        } else if (a == "--quality") {
            bool number = false;
            if (next(v)) quality = v.toInt(&number);
            if (!number || quality < 0 || quality > 100)
                return usage_error(err, QStringLiteral("--quality needs a number from 0 to 100"));
        } else if (a == "-q" || a == "--quiet") {
            quiet = true;
        } else if (a == "--in-place") {
            in_place = true;
        } else if (a == "--read-damaged") {
            take_damaged = true;
        } else if (a == "--digest") {
            digest = true;
        } else if (a == "--seed") {
            bool number = false;
            // Read in 64 bits and then weighed against 32, so that 4294967296 is refused and not
            // wrapped round to 0.
            qulonglong seed = 0;
            if (next(v)) seed = v.toULongLong(&number);
            if (!number || seed > 0xFFFFFFFFull)
                return usage_error(err, QStringLiteral("--seed needs a number from 0 to 4294967295"));
            run.seed = uint32_t(seed);
        } else if (a == "--rect") {
            const QStringList parts = next(v) ? v.split(QLatin1Char(',')) : QStringList();
            // A missing value gives an empty list and fails the count of four. The loop stops at
            // the first part that is no whole number: "10,20,x,5" ends at the third. The pictures'
            // sizes are not known yet, so whether the rectangle fits is left to
            // options_for_picture.
            std::array<int, 4> r{-1, -1, 0, 0};
            bool ok = parts.size() == 4;
            for (int k = 0; ok && k < 4; ++k) r[size_t(k)] = parts[k].toInt(&ok);
            if (!ok || r[0] < 0 || r[1] < 0 || r[2] < 1 || r[3] < 1)
                return usage_error(err, QStringLiteral("--rect needs X,Y,WIDTH,HEIGHT: a corner at 0 or more, sides of 1 or more"));
            if (!takes_rectangle(*effect))
                return usage_error(err, QStringLiteral("%1 works on the whole picture and takes no --rect").arg(QLatin1String(effect->name)));
            run.rect = kr32app::Rectangle{r[0], r[1], r[2], r[3]};
        } else if (a.startsWith("--")) {
            // What the fixed options above did not claim is tried as one of the effect's own, in
            // any case, so "--num 8" sets Num. The fixed names come first and are compared
            // exactly: an effect's option spelt just like one of them would be taken by it.
            const QString name = a.mid(2);
            auto it = std::find_if(options.begin(), options.end(),
                                   [&](const Option& o) { return o.name.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == options.end()) {
                std::vector<QString> names{"output",  "with",   "frames",   "max-frames",   "jobs",  "threads",
                                           "max-pixels", "quality", "format", "in-place", "read-damaged", "quiet",
                                           "seed", "digest", "rect"};
                for (const Option& o : options) names.push_back(o.name);
                return usage_error(err, QStringLiteral("%1 has no option --%2 (did you mean --%3?)")
                                            .arg(QLatin1String(effect->name), name, nearest(name, names)));
            }
            if (!next(v)) return usage_error(err, QStringLiteral("--%1 needs a value").arg(it->name));
            if (it->kind == OptionKind::Colour) {
                const std::optional<uint32_t> c = parse_colour(v);
                if (!c) return usage_error(err, QStringLiteral("--%1 takes a colour as #RRGGBB, not \"%2\"").arg(it->name, v));
                run.values.insert(it->name, *c);
                continue;
            }
            bool ok = false;
            const double number = it->kind == OptionKind::Decimal ? v.toDouble(&ok) : v.toInt(&ok);
            if (!ok || !std::isfinite(number))
                return usage_error(err, QStringLiteral("--%1 takes %2, not \"%3\"")
                                            .arg(it->name, it->kind == OptionKind::Decimal ? "a number" : "a whole number", v));
            // A column or row has no fixed upper limit: below 0 it is outside every picture and
            // refused at once, while the far side waits for options_for_picture, which knows the
            // size.
            const bool ranged = it->kind == OptionKind::Integer || it->kind == OptionKind::Decimal;
            if (ranged && (number < it->minimum || number > it->maximum))
                return usage_error(err, QStringLiteral("--%1 %2 is outside %3 for %4")
                                            .arg(it->name, v, option_range(*it), QLatin1String(effect->name)));
            if (!ranged && number < 0)
                return usage_error(err, QStringLiteral("--%1 %2 lies outside every picture").arg(it->name, v));
            run.values.insert(it->name, number);
        } else {
            inputs << a;
        }
    }
    // A column or row left out stays out of `values`. Its absence is the sign by which
    // options_for_picture puts it at size / 2, so a picture 640 wide gets column 320 and one 1000
    // wide gets 500. A default inserted here would be the same for both.
    for (const Option& o : options)
        if (!run.values.contains(o.name) && o.kind != OptionKind::Column && o.kind != OptionKind::Row)
            run.values.insert(o.name, o.initial);
    if (inputs.isEmpty()) return usage_error(err, QStringLiteral("apply needs at least one picture"));
    if (output.isEmpty() && !digest) return usage_error(err, QStringLiteral("apply needs -o OUT"));
    // Asked after the defaults are in, because the need can depend on the mode in Num. For an
    // effect without Num the lookup gives 0.
    if (needs_second_picture(*effect, int(run.values.value("Num"))) && with.isEmpty())
        return usage_error(err, QStringLiteral("%1 needs a second picture: --with FILE").arg(QLatin1String(effect->name)));
    if (!with.isEmpty()) {
        QString error;
        QString note;
        // Loaded once and kept in `run` for the whole batch, under the same pixel budget and
        // damage rule as the inputs. A failure here is a picture that cannot be read, so the exit
        // code is 1 and not 2.
        if (!load_picture(with, {run.max_pixels, take_damaged}, run.second, error, &note)) {
            err << "kr32: " << error << "\n";
            return kFailed;
        }
        if (!note.isEmpty()) err << "kr32: " << note << "\n";
    }

    // One picture to a file, or each to a folder under its own name.
    std::vector<Job> batch;
    const bool to_standard_output = output == kStandardStream;
    // Standard input is a single stream that can be read through once, so "-" has to be the one
    // input.
    if (inputs.count(kStandardStream) > 1 || (inputs.contains(kStandardStream) && inputs.size() > 1))
        return usage_error(err, QStringLiteral("standard input can only be the one picture"));
    if (to_standard_output && inputs.size() > 1)
        return usage_error(err, QStringLiteral("standard output takes one picture; several need a folder"));
    if (to_standard_output && format.isEmpty()) format = QStringLiteral("png");
    // One picture goes into a folder too when OUT already is one; several need a folder even if it
    // does not exist yet. Without -o this is false.
    const bool into_folder = !output.isEmpty() && !to_standard_output && (inputs.size() > 1 || QFileInfo(output).isDir());
    // "-o out.png" for several pictures names a file, not a folder to make:
    // refused, rather than a folder of that name made.
    if (into_folder && !QFileInfo(output).isDir() && !output.endsWith(QLatin1Char('/')) && writable_format(output))
        return usage_error(err, QStringLiteral("%1 pictures need a folder, and \"%2\" names a picture file "
                                               "(\"%2/\" makes a folder of that name)")
                                    .arg(inputs.size())
                                    .arg(output));
    if (into_folder) {
        QSet<QString> names;
        for (const QString& in : inputs) {
            // A result keeps its picture's name, or swaps the last suffix for the format:
            // "scan.v2.png" with --format jpg becomes "scan.v2.jpg". That can make names meet that
            // differed before, as photo.png and photo.bmp do under --format webp, so the test
            // below is on the new name.
            const QString name = format.isEmpty() ? QFileInfo(in).fileName()
                                                  : QFileInfo(in).completeBaseName() + QLatin1Char('.') + format;
            if (names.contains(name))
                return usage_error(err, QStringLiteral("two pictures are named \"%1\"; their results would meet in \"%2\"")
                                            .arg(name, output));
            names.insert(name);
            if (!writable_format(name))
                return usage_error(err, QStringLiteral("pictures cannot be written as \"%1\"").arg(name));
            batch.push_back({in, QDir(output).filePath(name), frames, max_frames, quality, format, take_damaged, digest});
        }
    } else if (output.isEmpty()) {
        // Without -o, which --digest allows, the empty output tells write_stage to take the digest
        // and write no picture.
        for (const QString& in : inputs) batch.push_back({in, QString(), frames, max_frames, quality, format, take_damaged, digest});
    } else {
        if (format.isEmpty() && !writable_format(output))
            return usage_error(err, QStringLiteral("pictures cannot be written as \"%1\" (use .png, .bmp, .jpg, ...)").arg(output));
        batch.push_back({inputs.front(), output, frames, max_frames, quality, format, take_damaged, digest});
    }
    if (!in_place) {
        // A result written over a picture read (-o naming the pictures' own
        // folder, say) would lose that picture: only when asked.
        QSet<FileIdentity> read;
        // Files are compared by device and inode, not by name, so a link to an input or another
        // spelling of its path is found too. An output that does not exist yet has no identity and
        // passes. An empty `with` adds nothing.
        for (const QString& in : inputs + QStringList{with})
            if (const auto id = identity_of(in)) read.insert(*id);
        for (const Job& job : batch)
            if (const auto id = identity_of(job.output); id && read.contains(*id))
                return usage_error(err, QStringLiteral("\"%1\" would be written over a picture read (--in-place allows it)")
                                            .arg(job.output));
    }
    if (!frames.isEmpty())
        if (const QString clash = frames_clash(batch, inputs + QStringList{with}, frames, max_frames); !clash.isEmpty())
            return usage_error(err, clash);
    // The folders made only once nothing is refused.
    QString folder_reason;
    if (!frames.isEmpty() && !kr32app::make_folders(frames, folder_reason))
        return usage_error(err, QStringLiteral("cannot make the folder \"%1\": %2").arg(frames, folder_reason));
    if (into_folder && !kr32app::make_folders(output, folder_reason))
        return usage_error(err, QStringLiteral("cannot make the folder \"%1\": %2").arg(output, folder_reason));
    // Fewer pictures than jobs leave workers idle, so the smaller number counts: one picture with
    // 8 jobs on 8 cores gets 8 / 1 = 8 threads, not 1.
    set_threads(threads, std::min(jobs, int(batch.size())));
    std::mutex printing;
    // run_batch calls this from its worker threads as pictures finish, which need not be the order
    // of the command line; the input's name beside each digest tells them apart. Qt::endl flushes,
    // so a line is out as soon as its picture is done.
    const auto print_digest = [&](const Job& job, const QString& d) {
        std::lock_guard lock(printing);
        out << d << "  " << job.input << Qt::endl;
    };
    // --digest silences the bar as well: on a terminal it would run into the digest lines on
    // standard output.
    const BatchStats stats = run_batch(run, batch, jobs, reporter(err), progress_bar(int(batch.size()), quiet || digest, err),
                                       print_digest);
    return stats.failed ? kFailed : 0;
}

// Reads its words in one pass and leaves the work to make_gallery, whose result counts as success
// when it is 0. Unlike apply, it takes no effect options, and a lone "-" is refused as an unknown
// option, so the picture cannot come from standard input.
int gallery(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString output, input;
    int jobs = default_jobs();
    ReadRules reading;
    bool quiet = false;
    int threads = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (is_help(a)) {
            out << kGalleryHelp;
            return 0;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 >= args.size()) return usage_error(err, QStringLiteral("%1 needs a folder").arg(a));
            output = args[++i];
        } else if (a == "-j" || a == "--jobs") {
            if (i + 1 >= args.size() || !parse_jobs(args[++i], jobs))
                return usage_error(err, QStringLiteral("%1 needs a number of effects at once, 1 to %2").arg(a).arg(kMostJobs));
        } else if (a == "--threads") {
            if (i + 1 >= args.size() || !parse_threads(args[++i], threads))
                return usage_error(err, QStringLiteral("--threads needs a number of threads, 0 to %1").arg(kMostJobs));
        } else if (a == "--max-pixels") {
            if (i + 1 >= args.size() || !parse_pixels(args[++i], reading.budget))
                return usage_error(err, pixels_wanted(a));
        } else if (a == "-q" || a == "--quiet") {
            quiet = true;
        } else if (a == "--read-damaged") {
            reading.take_damaged = true;
        } else if (a.startsWith('-')) {
            return usage_error(err, QStringLiteral("gallery has no option %1 (\"kr32 gallery --help\")").arg(a));
        } else if (input.isEmpty()) {
            input = a;
        } else {
            return usage_error(err, QStringLiteral("gallery takes one picture"));
        }
    }
    if (input.isEmpty()) return usage_error(err, QStringLiteral("gallery needs a picture"));
    if (output.isEmpty()) return usage_error(err, QStringLiteral("gallery needs -o DIR"));
    // What runs at once here is effects on one picture, so at most kEffectCount calls share the
    // cores. Counting more jobs than effects would thin out the threads for nothing.
    set_threads(threads, std::min(jobs, kr32app::kEffectCount));
    const int failures = make_gallery(input, output, jobs, reading, reporter(err),
                                      progress_bar(kr32app::kEffectCount, quiet, err));
    return failures ? kFailed : 0;
}

// ---- Documents made from the help texts and the catalogue at build time ----

// Text as roff takes it: backslashes and hyphens escaped, no line taken
// for a request.
QString roff(const QString& text) {
    // Backslashes go first: replaced after the hyphens, the backslash of each new "\-" would be
    // escaped again. So "a-b\c" becomes "a\-b\ec".
    QString t = text;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // roff reads a line that starts with a full stop or an apostrophe as a request. The zero-width
    // "\&" put before it makes it text.
    for (QString& line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\''))) line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

// A help text as it is printed, in a man page.
QString verbatim(const QString& text) { return ".nf\n" + roff(text.trimmed()) + "\n.fi\n"; }

// Runs the list command itself into a string, so that the man page's EFFECTS section and "kr32
// list" cannot drift apart.
QString list_text() {
    QString text;
    QTextStream s(&text);
    list(s);
    return text;
}

// The strings written out here are roff already and go in as they are. The help texts are plain
// and pass through verbatim, which escapes them and turns line filling off.
QString man_page_kr32() {
    QString p = QStringLiteral(".TH KR32 1 \"\" \"kr32 %1\" \"User Commands\"\n").arg(QLatin1String(KR32_VERSION));
    p += ".SH NAME\nkr32 \\- raster effects of the Korel32 library on picture files\n";
    p += ".SH SYNOPSIS\n.B kr32 list\n.br\n.B kr32 apply\n.I EFFECT\n[\\fB\\-\\-OPTION\\fR \\fIVALUE\\fR]... "
         "[\\fIoptions\\fR] \\fIIN\\fR... \\fB\\-o\\fR \\fIOUT\\fR\n.br\n.B kr32 gallery\n\\fIIN\\fR \\fB\\-o\\fR \\fIDIR\\fR\n";
    p += ".SH DESCRIPTION\n" + verbatim(QString::fromLatin1(kHelp));
    p += ".SH APPLY\n" + verbatim(QString::fromLatin1(kApplyHelp));
    p += ".SH GALLERY\n" + verbatim(QString::fromLatin1(kGalleryHelp));
    p += ".SH EFFECTS\nEvery effect with its options, their ranges and defaults, as \\fBkr32 list\\fR prints them:\n" +
         verbatim(list_text());
    p += ".SH EXIT STATUS\n0 when every picture was done, 1 when a picture could not be read, worked on or written, "
         "2 for a bad command line.\n";
    p += ".SH SEE ALSO\n.BR kr32demo (1)\n";
    return p;
}

QString man_page_kr32demo() {
    QString p = QStringLiteral(".TH KR32DEMO 1 \"\" \"kr32demo %1\" \"User Commands\"\n").arg(QLatin1String(KR32_VERSION));
    p += ".SH NAME\nkr32demo \\- try every effect of the Korel32 library on a picture\n";
    p += ".SH SYNOPSIS\n.B kr32demo\n";
    p += ".SH DESCRIPTION\nA desktop program that shows a picture, the list of the library's effects and a panel of "
         "their options. Choose an effect, its options and a selection (a circle, a polygon, a rectangle or the whole "
         "picture) and press Start; the result floats over the picture and becomes part of it. The File menu opens and "
         "saves pictures, the Edit menu cuts, copies and pastes the selection, and the KR2Ascii menu redraws the picture "
         "as characters. One copy runs per user; a second start brings it forward.\n";
    p += ".SH EFFECTS\n";
    for (const Effect& e : kr32app::catalogue())
        p += ".TP\n.B " + QString::fromLatin1(e.name) + "\n" + roff(QString::fromUtf8(e.description)) + "\n";
    p += ".SH FILES\n.TP\n.I mamm.bmp, pic02.bmp\nthe pictures it starts with, beside the program or in "
         "share/kr32demo\n.TP\n.I kr32demo.html\nits help page\n.TP\n.I order.txt\nthe order form\n";
    p += ".SH SEE ALSO\n.BR kr32 (1)\n";
    return p;
}

// Bash completion: commands, effects (by their short names) and each
// effect's options.
QString bash_completion() {
    // The formats --format takes: those Qt's writers (and their plugins) write.
    QStringList formats;
    // Asked of the Qt that runs at build time, so the list is that of the building machine's
    // plugins. Lower case comes before removeDuplicates, which compares exactly; sorting makes the
    // script independent of the order Qt reports.
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) formats << QString::fromLatin1(f).toLower();
    formats.removeDuplicates();
    formats.sort();
    QString effects, cases;
    for (const Effect& e : kr32app::catalogue()) {
        const QString name = QString::fromLatin1(e.name).mid(3).toLower();
        effects += name + ' ';
        QString options;
        for (const Option& o : options_of(e)) options += "--" + o.name + ' ';
        if (takes_second_picture(e)) options += QStringLiteral("--with ");
        cases += QStringLiteral("        %1) effect_options='%2' ;;\n").arg(name, options.trimmed());
    }
    // %1 is the effects' names, %2 the branches gathered above and %3 the formats. They go in
    // through one arg call, so a "%" and digit inside an inserted text is not filled in turn. The
    // fixed option words in the script are typed by hand and have to follow the loops in apply and
    // gallery.
    return QStringLiteral(
               "# bash completion for kr32, made from its catalogue\n"
               "_kr32() {\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
               "        COMPREPLY=($(compgen -W 'list apply gallery --help --version' -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    case $prev in\n"
               "        -o|--output|--with|--frames) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
               "        --format) COMPREPLY=($(compgen -W '%3' -- \"$cur\")); return ;;\n"
               "    esac\n"
               "    case ${COMP_WORDS[1]} in\n"
               "    apply)\n"
               "        if [ \"$COMP_CWORD\" -eq 2 ]; then\n"
               "            COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
               "            return\n"
               "        fi\n"
               "        local effect_options=\n"
               "        case ${COMP_WORDS[2],,} in\n"
               "%2"
               "        esac\n"
               "        if [[ $cur == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W \"$effect_options --output --frames --max-frames --jobs --max-pixels --quality "
               "--format --threads --in-place --read-damaged --seed --rect --digest --quiet --help\" -- \"$cur\"))\n"
               "        else\n"
               "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "        fi ;;\n"
               "    gallery)\n"
               "        if [[ $cur == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W '--output --jobs --threads --max-pixels --read-damaged --quiet --help' -- \"$cur\"))\n"
               "        else\n"
               "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "        fi ;;\n"
               "    esac\n"
               "}\n"
               "complete -F _kr32 kr32\n")
        .arg(effects.trimmed(), cases, formats.join(' '));
}

}  // namespace

// `args` starts at the command, without the program's name. The two build-time forms below must
// match in number and word for word; a near miss such as "--completion zsh" falls through to the
// unknown-command message.
int run_command_line(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Made at build time and installed: the man pages and the shell completion.
    if (args.size() == 2 && args[0] == "--man-page" && (args[1] == "kr32" || args[1] == "kr32demo")) {
        out << (args[1] == "kr32" ? man_page_kr32() : man_page_kr32demo());
        return 0;
    }
    if (args.size() == 2 && args[0] == "--completion" && args[1] == "bash") {
        out << bash_completion();
        return 0;
    }
    if (!args.isEmpty() && args.front() == "--version") {
        out << "kr32 " << KR32_VERSION << "\n";
        return 0;
    }
    // No command at all is a mistake, so the help goes to the error stream with exit code 2. Help
    // that was asked for goes to the output stream with 0, so it can be piped.
    if (args.isEmpty() || is_help(args.front()) || args.front() == "help") {
        (args.isEmpty() ? err : out) << kHelp;
        return args.isEmpty() ? kUsageError : 0;
    }
    const QString command = args.front();
    const QStringList rest = args.mid(1);
    if (command == "list") {
        if (!rest.isEmpty() && is_help(rest.front())) {
            out << kListHelp;
            return 0;
        }
        if (!rest.isEmpty()) return usage_error(err, QStringLiteral("list takes no arguments"));
        return list(out);
    }
    if (command == "apply") return apply(rest, out, err);
    if (command == "gallery") return gallery(rest, out, err);
    return usage_error(err, QStringLiteral("unknown command \"%1\" (did you mean %2?)")
                                .arg(command, nearest(command, {"list", "apply", "gallery"})));
}

}  // namespace kr32cli

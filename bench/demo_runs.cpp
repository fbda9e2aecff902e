// kr32demo: the time from Start to the repainted picture on a 1920 x 1080
// picture (whole picture, Qt's offscreen platform), beside the export alone
// on a memory surface of the same size, in the same run; and one step of
// the magnifier with its repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "form1.h"
#include "korel32.h"
#include "surface_image.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

QImage big_picture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    uint32_t state = 7;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run. The
            // upper 24 bits become the colour: the first state is 3429651764, which gives the
            // pixel 0xFFCC6C55.
            state = state * 1103515245u + 12345u;
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

// The folder is filled before the form is built on it. It is declared before the form, so it is
// also destroyed after it.
struct Program {
    QTemporaryDir folder;
    std::unique_ptr<kr32demo::Form1> form;
    Program() {
        big_picture().save(folder.filePath("mamm.bmp"), "BMP");
        QFile::copy(QCoreApplication::applicationDirPath() + "/pic02.bmp", folder.filePath("pic02.bmp"));
        QFile::link(QCoreApplication::applicationDirPath() + "/libKorel32.so", folder.filePath("libKorel32.so"));
        form = std::make_unique<kr32demo::Form1>(folder.path());
        form->start_up();
    }
};

// Built on the first call, which must come after main has made the QApplication, because the form
// is made of widgets.
Program& program() {
    static Program p;
    return p;
}

// Choosing some effects shows a message; it is answered at once.
void choose(kr32demo::Form1& form, int action) {
    // A modal message runs its own event loop inside setCurrentRow, and the timer fires in that
    // loop to accept it; otherwise the benchmark would wait for a user. The timer stops when this
    // function returns.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->accept();
    });
    answer.start(1);
    form.List1->setCurrentRow(action);
}

void start_to_repaint(benchmark::State& state, int action) {
    kr32demo::Form1& form = *program().form;
    for (auto _ : state) {
        state.PauseTiming();
        form.Command2_Click();  // a fresh picture
        choose(form, action);
        state.ResumeTiming();
        form.Command1_Click();
        // repaint paints before it returns, whereas update would only queue the work and leave it
        // out of the timing.
        form.Picture1->repaint();
    }
    // The total is divided by CPU time, as UseRealTime is not set. One picture is 2.0736 Mpixel,
    // so 10 ms a step gives about 207 Mpixel/s.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

template <class Call>
void export_alone(benchmark::State& state, Call call) {
    static const QImage picture = big_picture();
    kr32demo::MemorySurface surface(kWidth, kHeight);
    for (auto _ : state) {
        state.PauseTiming();
        // The call works in place, so the same picture is drawn again before each one, outside the
        // timing.
        kr32demo::draw_on_surface(surface.dc(), 0, 0, picture);
        state.ResumeTiming();
        call(surface.dc());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// One mouse move over the picture while KR2Magnify is chosen.
void magnifier_step(benchmark::State& state, bool glass) {
    kr32demo::Form1& form = *program().form;
    form.Command2_Click();
    choose(form, 21);
    form.MagnifyMode = glass ? 1 : 0;
    int x = 100;
    for (auto _ : state) {
        form.Magnify_Step(x, 500);
        form.Picture1->repaint();
        if (glass) form.PicGlass->repaint();
        // The pointer moves one pixel to the right per step, from 100 to 1800, and then starts
        // again at 100, so successive steps are at different places.
        x = x == 1800 ? 100 : x + 1;
    }
}

// Looks the export up in the library the form uses, so both sides of a comparison run the same
// code. F must match the export's real signature.
template <class F>
F* find(const char* name) {
    return program().form->library().function<F>(name);
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication chooses its platform while it is constructed, so this has to come first. A
    // platform already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct Rect {
        const char* name;
        int action;
        int num;
    };
    for (const Rect& e : {Rect{"KR2GreyScale", 16, 256}, Rect{"KR2Blur", 2, 5}, Rect{"KR2Mosaic", 26, 10},
                          Rect{"KR2Diffuse", 4, 5}, Rect{"KR2Sharp", 36, 5}}) {
        benchmark::RegisterBenchmark((std::string("Start to repaint/") + e.name).c_str(), start_to_repaint, e.action)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("export alone/") + e.name).c_str(), [e](benchmark::State& s) {
            // The five exports in the list are called through the type of KR2Blur: the frame
            // followed by one integer. An export with other parameters needs its own registration,
            // as KR2Invert has below.
            auto f = find<decltype(KR2Blur)>(e.name);
            export_alone(s, [&](HDC dc) { f(dc, 0, 0, dc, kWidth, kHeight, e.num); });
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Start to repaint/KR2Invert", start_to_repaint, 19)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export alone/KR2Invert", [](benchmark::State& s) {
        auto f = find<decltype(KR2Invert)>("KR2Invert");
        export_alone(s, [&](HDC dc) { f(dc, 0, 0, dc, kWidth, kHeight); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Start to repaint/KR2Emboss", start_to_repaint, 5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export alone/KR2Emboss", [](benchmark::State& s) {
        auto f = find<decltype(KR2Emboss)>("KR2Emboss");
        export_alone(s, [&](HDC dc) { f(dc, 0, 0, dc, kWidth, kHeight, 0x00C0E0FF); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("magnifier step/in place", magnifier_step, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("magnifier step/in the glass", magnifier_step, true)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The static that holds the form outlives app, and widgets must be gone before the
    // QApplication is, so the form is destroyed here.
    program().form.reset();
    return 0;
}

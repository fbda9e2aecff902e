// A program folder of the test's own: small pictures, and the library
// beside them unless a test wants it missing.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "form1.h"

namespace kr32demo::test {

// 41 x 29, seeded colours with two blocks of one colour: one over (1, 1)
// and one apart from it, so that fills, key colours and gradients have
// areas to work on.
inline QImage test_picture() {
    QImage image(41, 29, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1103515245u + 12345u;
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            image.setPixel(x, y, qRgb(30, 140, 200));
            image.setPixel(30 + x, 20 + y, qRgb(30, 140, 200));
        }
    return image;
}

inline QImage test_second_picture() {
    QImage image(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(20 * x, 30 * y, 200 - 10 * x));
    return image;
}

class DemoFolder {
public:
    explicit DemoFolder(bool with_library = true, const QImage& picture = test_picture()) {
        picture.save(dir_.filePath("mamm.bmp"), "BMP");
        test_second_picture().save(dir_.filePath("pic02.bmp"), "BMP");
        if (with_library)
            QFile::link(QCoreApplication::applicationDirPath() + "/libKorel32.so", dir_.filePath("libKorel32.so"));
    }
    QString path() const { return dir_.path(); }
    std::unique_ptr<Form1> start() const {
        auto form = std::make_unique<Form1>(path());
        return form->start_up() ? std::move(form) : nullptr;
    }

private:
    QTemporaryDir dir_;
};

}  // namespace kr32demo::test

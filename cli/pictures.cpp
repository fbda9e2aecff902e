#include "pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace kr32cli {

bool load_picture(const QString& path, QImage& picture, QString& error) {
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("cannot read \"%1\": no such file").arg(path);
        return false;
    }
    QImageReader reader(path);
    reader.setAllocationLimit(0);  // the side limit below is the one that matters
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kLargestSide || size.height() > kLargestSide)) {
        error = QStringLiteral("\"%1\" is %2 x %3 pixels; pictures are limited to %4 x %4")
                    .arg(path)
                    .arg(size.width())
                    .arg(size.height())
                    .arg(kLargestSide);
        return false;
    }
    picture = reader.read();
    if (picture.isNull()) {
        error = QStringLiteral("cannot read \"%1\": %2").arg(path, reader.errorString().toLower());
        return false;
    }
    if (picture.width() > kLargestSide || picture.height() > kLargestSide) {
        error = QStringLiteral("\"%1\" is %2 x %3 pixels; pictures are limited to %4 x %4")
                    .arg(path)
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(kLargestSide);
        picture = QImage();
        return false;
    }
    return true;
}

bool writable_format(const QString& path) {
    return QImageWriter::supportedImageFormats().contains(QFileInfo(path).suffix().toLower().toLatin1());
}

bool save_picture(const QImage& picture, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString().toLower());
        return false;
    }
    QImageWriter writer(&file, QFileInfo(path).suffix().toLower().toLatin1());
    if (!writer.write(picture)) {
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, writer.errorString().toLower());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString().toLower());
        return false;
    }
    return true;
}

}  // namespace kr32cli

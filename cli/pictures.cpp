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
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageWriter writer(&file, format);
    if (!writer.write(picture)) {
        // Some encoders give no reason (JPEG refuses sides above 65500).
        const QString reason = writer.error() == QImageWriter::UnknownError
                                   ? QStringLiteral("the %1 encoder refused this %2 x %3 picture")
                                         .arg(QString::fromLatin1(format).toUpper())
                                         .arg(picture.width())
                                         .arg(picture.height())
                                   : writer.errorString().toLower();
        error = QStringLiteral("cannot write \"%1\": %2").arg(path, reason);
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

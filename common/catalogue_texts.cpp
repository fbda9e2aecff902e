/*
 * Turns a catalogue row into the panel's strings, assembling the declaration from the signature
 * and decoding the other two texts as UTF-8.
 */
#include "catalogue_texts.h"

namespace kr32app {

QString declaration_text(const Effect& effect) {
    QString text = QStringLiteral("Declare Function %1 Lib \"Korel32.dll\" (").arg(QLatin1String(effect.name));
    bool first = true;
    for (const Param& p : effect.signature.params) {
        if (!first) {
            text += QStringLiteral(", ");
            // The test sees the separator just added, so the extra blank falls between hSrcDC and
            // the next argument, as in "hSrcDC As Long,  ByVal SrcWidth".
            if (effect.signature.two_blanks_after_hSrcDC && text.endsWith(QStringLiteral("hSrcDC As Long, ")))
                text += QLatin1Char(' ');
        }
        first = false;
        text += QStringLiteral("ByVal %1 As %2").arg(QLatin1String(p.name), p.is_double ? "Double" : "Long");
    }
    return text + QStringLiteral(") As Long");
}

QString description_text(const Effect& effect) { return QString::fromUtf8(effect.description); }

QString option_text(const Effect& effect) { return QString::fromUtf8(effect.options); }

}  // namespace kr32app

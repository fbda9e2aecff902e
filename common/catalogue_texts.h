// The catalogue's texts as the parameter panel shows them.
#pragma once

#include <QString>

#include "catalogue.h"

namespace kr32app {

// "Declare Function <name> Lib "Korel32.dll" (ByVal <p> As Long, ...) As Long"
QString declaration_text(const Effect& effect);
QString description_text(const Effect& effect);
QString option_text(const Effect& effect);

}  // namespace kr32app

#pragma once
// The window's named fonts ("MS Sans Serif", "Tahoma", "Courier New"): used where installed, a
// close equivalent of the same kind otherwise.
#include <QFont>
#include <QString>

namespace velmont {

// Registers the equivalents for fonts that are not installed; call once after QApplication.
void InstallFontSubstitutes();
QFont FontOf(const QString& family, int pixelHeight, bool bold);

}  // namespace velmont

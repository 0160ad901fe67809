/*
 * Registers fallback families for the three named fonts and builds fonts sized in pixels, with a
 * style hint that guides matching toward monospace or sans.
 */
#include "WindowFonts.h"

#include <QStringList>

namespace velmont {

void InstallFontSubstitutes() {
  const QStringList sans = {"Liberation Sans", "Arial", "DejaVu Sans", "Noto Sans"};
  const QStringList mono = {"Liberation Mono", "Cousine", "DejaVu Sans Mono", "Noto Mono"};
  QFont::insertSubstitutions("MS Sans Serif", sans);
  QFont::insertSubstitutions("Tahoma", QStringList{"DejaVu Sans", "Liberation Sans", "Noto Sans"});
  QFont::insertSubstitutions("Courier New", mono);
}

QFont FontOf(const QString& family, int pixelHeight, bool bold) {
  QFont font(family);
  // Only "Courier New" gets the typewriter hint; every other family is matched as sans serif.
  font.setStyleHint(family == "Courier New" ? QFont::TypeWriter : QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace velmont
